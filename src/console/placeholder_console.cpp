// Keeps the library non-empty while its modules are being written.
namespace auriva_placeholder_console {
int present() { return 0; }
}
