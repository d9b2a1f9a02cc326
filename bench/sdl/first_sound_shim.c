/* Preloaded into the programs bench_first_sound starts, so that a sound is
   seen when it is written and not when a stdio buffer fills: SDL's disk
   audio driver writes its file through stdio, 4 KB at a time on a pipe
   (about 370 ms of 11025 Hz sound), and espeak-ng --stdout likewise. The
   disk driver's file (SDL_DISKAUDIOFILE) and standard output are made
   unbuffered; nothing else changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static FILE* unbuffered(FILE* f, const char* path) {
    const char* disk = getenv("SDL_DISKAUDIOFILE");
    if (f && path && disk && strcmp(path, disk) == 0) setvbuf(f, NULL, _IONBF, 0);
    return f;
}

FILE* fopen(const char* path, const char* mode) {
    static FILE* (*real)(const char*, const char*);
    if (!real) real = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen");
    return unbuffered(real(path, mode), path);
}

FILE* fopen64(const char* path, const char* mode) {
    static FILE* (*real)(const char*, const char*);
    if (!real) real = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen64");
    return unbuffered(real(path, mode), path);
}

__attribute__((constructor)) static void unbufferStdout(void) { setvbuf(stdout, NULL, _IONBF, 0); }
