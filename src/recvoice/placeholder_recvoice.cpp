// Keeps the library non-empty while its modules are being written.
namespace auriva_placeholder_recvoice {
int present() { return 0; }
}
