#include "mbrola.hpp"

#include "platform/Platform.hpp"

#include <string>

namespace mbrola {

int (*init_MBR)(const char*) = nullptr;
int (*init_rename_MBR)(const char*, const char*, const char*) = nullptr;
int (*write_MBR)(const char*) = nullptr;
int (*flush_MBR)() = nullptr;
int (*read_MBR)(short*, int) = nullptr;
int (*readtype_MBR)(void*, int, int) = nullptr;
void (*close_MBR)() = nullptr;
void (*reset_MBR)() = nullptr;
int (*lastError_MBR)() = nullptr;
void (*lastErrorStr_MBR)(char*, int) = nullptr;
void (*setNoError_MBR)(int) = nullptr;
int (*getNoError_MBR)() = nullptr;
void (*setFreq_MBR)(int) = nullptr;
int (*getFreq_MBR)() = nullptr;
void (*setVolumeRatio_MBR)(float) = nullptr;
float (*getVolumeRatio_MBR)() = nullptr;
int (*getVersion_MBR)(char*, int) = nullptr;
int (*getDatabaseInfo_MBR)(char*, int, int) = nullptr;
int (*setParser_MBR)(void*) = nullptr;
MBR_Phone* (*init_Phone)(const char*, float) = nullptr;
void (*reset_Phone)(MBR_Phone*, const char*, float) = nullptr;
void (*close_Phone)(MBR_Phone*) = nullptr;
int (*appendf0_Phone)(MBR_Phone*, float, float) = nullptr;

namespace {

struct Library {
    void* handle = nullptr;
    std::string name = "mbrola.dll";
};

Library& library() {
    static Library l;
    return l;
}

// Every entry point with its name, so that loading and unloading treat all
// 23 alike.
template <typename F>
void bind(void* proc, F*& slot) {
    slot = reinterpret_cast<F*>(proc);
}

struct Entry {
    const char* name;
    void (*set)(void* proc);
};

#define MBROLA_ENTRY(fn) {#fn, [](void* p) { bind(p, fn); }}
const Entry kEntries[] = {
    MBROLA_ENTRY(init_MBR),         MBROLA_ENTRY(init_rename_MBR),    MBROLA_ENTRY(write_MBR),
    MBROLA_ENTRY(flush_MBR),        MBROLA_ENTRY(read_MBR),           MBROLA_ENTRY(readtype_MBR),
    MBROLA_ENTRY(close_MBR),        MBROLA_ENTRY(reset_MBR),          MBROLA_ENTRY(lastError_MBR),
    MBROLA_ENTRY(lastErrorStr_MBR), MBROLA_ENTRY(setNoError_MBR),     MBROLA_ENTRY(getNoError_MBR),
    MBROLA_ENTRY(setFreq_MBR),      MBROLA_ENTRY(getFreq_MBR),        MBROLA_ENTRY(setVolumeRatio_MBR),
    MBROLA_ENTRY(getVolumeRatio_MBR), MBROLA_ENTRY(getVersion_MBR),   MBROLA_ENTRY(getDatabaseInfo_MBR),
    MBROLA_ENTRY(setParser_MBR),    MBROLA_ENTRY(init_Phone),         MBROLA_ENTRY(reset_Phone),
    MBROLA_ENTRY(close_Phone),      MBROLA_ENTRY(appendf0_Phone),
};
#undef MBROLA_ENTRY
static_assert(sizeof kEntries / sizeof kEntries[0] == 23);

void clearEntries() {
    for (const Entry& e : kEntries) e.set(nullptr);
}

}  // namespace

bool LoadMbrola() {
    Library& lib = library();
    if (lib.handle) return true;
    void* handle = platform::loadLibrary(lib.name);
    if (!handle) return false;
    for (const Entry& e : kEntries) {
        void* proc = platform::libraryProc(handle, e.name);
        if (!proc) {
            clearEntries();
            platform::freeLibrary(handle);
            return false;
        }
        e.set(proc);
    }
    lib.handle = handle;
    return true;
}

void UnloadMbrola() {
    Library& lib = library();
    if (!lib.handle) return;
    clearEntries();
    platform::freeLibrary(lib.handle);
    lib.handle = nullptr;
}

bool MbrolaLoaded() { return library().handle != nullptr; }

void setLibraryNameForTests(const char* name) { library().name = name ? name : "mbrola.dll"; }

}  // namespace mbrola
