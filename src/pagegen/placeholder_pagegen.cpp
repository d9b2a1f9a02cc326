// Keeps the library non-empty while its modules are being written.
namespace auriva_placeholder_pagegen {
int present() { return 0; }
}
