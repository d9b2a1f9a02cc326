// The diphone synthesizer library, loaded at run time. Its entry points are
// reached through the calls below, valid while the library is loaded.
#pragma once

namespace mbrola {

using MBR_Phone = void;  // opaque to us

// The library's entry points; all null while it is not loaded.
struct Entries {
    int (*init_MBR)(const char* database) = nullptr;
    int (*init_rename_MBR)(const char* database, const char* rename, const char* clone) = nullptr;
    int (*write_MBR)(const char* text) = nullptr;
    int (*flush_MBR)() = nullptr;
    int (*read_MBR)(short* buffer, int count) = nullptr;
    int (*readtype_MBR)(void* buffer, int count, int type) = nullptr;
    void (*close_MBR)() = nullptr;
    void (*reset_MBR)() = nullptr;
    int (*lastError_MBR)() = nullptr;
    void (*lastErrorStr_MBR)(char* buffer, int length) = nullptr;
    void (*setNoError_MBR)(int noError) = nullptr;
    int (*getNoError_MBR)() = nullptr;
    void (*setFreq_MBR)(int frequency) = nullptr;
    int (*getFreq_MBR)() = nullptr;
    void (*setVolumeRatio_MBR)(float ratio) = nullptr;
    float (*getVolumeRatio_MBR)() = nullptr;
    int (*getVersion_MBR)(char* buffer, int length) = nullptr;
    int (*getDatabaseInfo_MBR)(char* buffer, int length, int index) = nullptr;
    int (*setParser_MBR)(void* parser) = nullptr;
    MBR_Phone* (*init_Phone)(const char* name, float durationMs) = nullptr;
    void (*reset_Phone)(MBR_Phone* phone, const char* name, float durationMs) = nullptr;
    void (*close_Phone)(MBR_Phone* phone) = nullptr;
    int (*appendf0_Phone)(MBR_Phone* phone, float position, float frequency) = nullptr;
};
const Entries& entries();

// Calls into the loaded library.
inline int init_MBR(const char* database) { return entries().init_MBR(database); }
inline int init_rename_MBR(const char* database, const char* rename, const char* clone) {
    return entries().init_rename_MBR(database, rename, clone);
}
inline int write_MBR(const char* text) { return entries().write_MBR(text); }
inline int flush_MBR() { return entries().flush_MBR(); }
inline int read_MBR(short* buffer, int count) { return entries().read_MBR(buffer, count); }
inline int readtype_MBR(void* buffer, int count, int type) { return entries().readtype_MBR(buffer, count, type); }
inline void close_MBR() { entries().close_MBR(); }
inline void reset_MBR() { entries().reset_MBR(); }
inline int lastError_MBR() { return entries().lastError_MBR(); }
inline void lastErrorStr_MBR(char* buffer, int length) { entries().lastErrorStr_MBR(buffer, length); }
inline void setNoError_MBR(int noError) { entries().setNoError_MBR(noError); }
inline int getNoError_MBR() { return entries().getNoError_MBR(); }
inline void setFreq_MBR(int frequency) { entries().setFreq_MBR(frequency); }
inline int getFreq_MBR() { return entries().getFreq_MBR(); }
inline void setVolumeRatio_MBR(float ratio) { entries().setVolumeRatio_MBR(ratio); }
inline float getVolumeRatio_MBR() { return entries().getVolumeRatio_MBR(); }
inline int getVersion_MBR(char* buffer, int length) { return entries().getVersion_MBR(buffer, length); }
inline int getDatabaseInfo_MBR(char* buffer, int length, int index) {
    return entries().getDatabaseInfo_MBR(buffer, length, index);
}
inline int setParser_MBR(void* parser) { return entries().setParser_MBR(parser); }
inline MBR_Phone* init_Phone(const char* name, float durationMs) { return entries().init_Phone(name, durationMs); }
inline void reset_Phone(MBR_Phone* phone, const char* name, float durationMs) {
    entries().reset_Phone(phone, name, durationMs);
}
inline void close_Phone(MBR_Phone* phone) { entries().close_Phone(phone); }
inline int appendf0_Phone(MBR_Phone* phone, float position, float frequency) {
    return entries().appendf0_Phone(phone, position, frequency);
}

// Loads "mbrola.dll" and resolves every entry point; when the library or
// any name is missing, nothing stays loaded and the answer is false.
// Loading again while loaded keeps the library that is there.
bool LoadMbrola();
void UnloadMbrola();
bool MbrolaLoaded();

// Tests load a library from elsewhere (one that lacks a name, for one).
void setLibraryNameForTests(const char* name);  // null: "mbrola.dll"

// Unloads the library and forgets the name a test gave.
void reset();

}  // namespace mbrola
