// Keeps the library non-empty while its modules are being written.
namespace auriva_placeholder_tts {
int present() { return 0; }
}
