/*
 * Loads the speech library at run time and fills one table of function pointers, all or none: a
 * single missing name undoes the load. The header's inline calls go through that table without a
 * check, so LoadMbrola must have answered true before one of them is used, and UnloadMbrola ends
 * their use. A non-null handle in the shared state is what marks the library as loaded.
 */
#include "mbrola.hpp"

#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"

#include <string>

namespace mbrola {

namespace {

struct State {
    void* handle = nullptr;
    std::string name = "mbrola.dll";
    Entries entries;
};

State& state() { return platform::moduleState<State>(reset); }

// Every entry point with its name, so that loading binds all 23 alike.
template <typename F>
void bind(void* proc, F*& slot) {
    slot = reinterpret_cast<F*>(proc);
}

struct Entry {
    const char* name;
    void (*set)(Entries& entries, void* proc);
};

// The one argument gives both the name looked up and the member filled, so the two cannot drift
// apart. The lambda captures nothing, which lets it be stored as a plain function pointer.
#define MBROLA_ENTRY(fn) {#fn, [](Entries& entries, void* p) { bind(p, entries.fn); }}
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
// Counts the rows only: a member added to Entries without a row here would stay null after a
// successful load.
static_assert(sizeof kEntries / sizeof kEntries[0] == 23);


}  // namespace

const Entries& entries() { return state().entries; }

bool LoadMbrola() {
    State& lib = state();
    if (lib.handle) return true;
    void* handle = platform::loadLibrary(lib.name);
    if (!handle) return false;
    for (const Entry& e : kEntries) {
        void* proc = platform::libraryProc(handle, e.name);
        if (!proc) {
            // Names before the missing one are already bound; clearing them leaves no pointer into
            // the library about to be freed.
            lib.entries = Entries{};
            platform::freeLibrary(handle);
            return false;
        }
        e.set(lib.entries, proc);
    }
    // Set last, so a failed load leaves it null and a later call tries again.
    lib.handle = handle;
    return true;
}

void UnloadMbrola() {
    State& lib = state();
    if (!lib.handle) return;
    lib.entries = Entries{};
    platform::freeLibrary(lib.handle);
    lib.handle = nullptr;
}

bool MbrolaLoaded() { return state().handle != nullptr; }

void setLibraryNameForTests(const char* name) { state().name = name ? name : "mbrola.dll"; }

void reset() {
    // The synthesizer lets go of its voice before the library goes.
    if (state().handle) close_MBR();
    UnloadMbrola();
    platform::renewState<State>();
}

}  // namespace mbrola
