// Every entry point but appendf0_Phone.
extern "C" {
// These stubs are exported under plain C names so they can be looked up by name. LoadMbrola has to
// refuse the library for the one absent name, so what they return does not matter.
int init_MBR(const char*) { return 0; }
int init_rename_MBR(const char*, const char*, const char*) { return 0; }
int write_MBR(const char*) { return 0; }
int flush_MBR() { return 1; }
int read_MBR(short*, int) { return 0; }
int readtype_MBR(void*, int, int) { return 0; }
void close_MBR() {}
void reset_MBR() {}
int lastError_MBR() { return 0; }
// Leaves an empty string, and writes nothing without a buffer or room.
void lastErrorStr_MBR(char* b, int n) { if (b && n > 0) b[0] = 0; }
void setNoError_MBR(int) {}
int getNoError_MBR() { return 0; }
void setFreq_MBR(int) {}
int getFreq_MBR() { return 16000; }
void setVolumeRatio_MBR(float) {}
float getVolumeRatio_MBR() { return 1; }
int getVersion_MBR(char*, int) { return 0; }
int getDatabaseInfo_MBR(char*, int, int) { return -1; }
int setParser_MBR(void*) { return 0; }
void* init_Phone(const char*, float) { return nullptr; }
void reset_Phone(void*, const char*, float) {}
void close_Phone(void*) {}
}
