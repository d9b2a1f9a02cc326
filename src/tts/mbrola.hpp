// The diphone synthesizer library, loaded at run time. Its entry points are
// reached through the pointers below, valid while the library is loaded.
#pragma once

namespace mbrola {

using MBR_Phone = void;  // opaque to us

extern int (*init_MBR)(const char* database);
extern int (*init_rename_MBR)(const char* database, const char* rename, const char* clone);
extern int (*write_MBR)(const char* text);
extern int (*flush_MBR)();
extern int (*read_MBR)(short* buffer, int count);
extern int (*readtype_MBR)(void* buffer, int count, int type);
extern void (*close_MBR)();
extern void (*reset_MBR)();
extern int (*lastError_MBR)();
extern void (*lastErrorStr_MBR)(char* buffer, int length);
extern void (*setNoError_MBR)(int noError);
extern int (*getNoError_MBR)();
extern void (*setFreq_MBR)(int frequency);
extern int (*getFreq_MBR)();
extern void (*setVolumeRatio_MBR)(float ratio);
extern float (*getVolumeRatio_MBR)();
extern int (*getVersion_MBR)(char* buffer, int length);
extern int (*getDatabaseInfo_MBR)(char* buffer, int length, int index);
extern int (*setParser_MBR)(void* parser);
extern MBR_Phone* (*init_Phone)(const char* name, float durationMs);
extern void (*reset_Phone)(MBR_Phone* phone, const char* name, float durationMs);
extern void (*close_Phone)(MBR_Phone* phone);
extern int (*appendf0_Phone)(MBR_Phone* phone, float position, float frequency);

// Loads "mbrola.dll" and resolves every entry point; when the library or
// any name is missing, nothing stays loaded and the answer is false.
// Loading again while loaded keeps the library that is there.
bool LoadMbrola();
void UnloadMbrola();
bool MbrolaLoaded();

// Tests load a library from elsewhere (one that lacks a name, for one).
void setLibraryNameForTests(const char* name);  // null: "mbrola.dll"

}  // namespace mbrola
