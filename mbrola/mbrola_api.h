/* The diphone synthesizer's C interface (libmbrola.so).
 *
 * Input is text made of phoneme lines, one a line:
 *     name duration [position% frequency]...
 * duration in milliseconds (a decimal fraction is allowed), each pair a pitch
 * target at a position in percent of the phoneme. All targets of the text form
 * one piecewise-linear pitch curve, held flat before the first and after the
 * last; unvoiced phonemes ignore it. A line whose first character is ";" is a
 * comment, "#" flushes (everything before it is synthesised and the curve
 * starts afresh), "_" is silence. A phoneme is synthesised only when the one
 * after it, or a flush, has arrived. Lines end with LF or CR LF.
 *
 * Output: 16-bit signed mono samples at getFreq_MBR() Hz (16000 unless changed);
 * a text of phonemes lasting N ms gives exactly N * 16 samples.
 *
 * Errors are negative codes (below). After an error the synthesizer refuses to
 * go on until reset_MBR(); read_MBR returns the code. In no-error mode
 * (setNoError_MBR(1)) an unknown phoneme is spoken as silence and a pair
 * without a diphone goes through silence, and neither is an error.
 */
#ifndef NAVIRA_MBROLA_API_H
#define NAVIRA_MBROLA_API_H

#ifdef __cplusplus
extern "C" {
#endif

#define MBR_API __attribute__((visibility("default")))

/* Error codes (lastError_MBR). */
#define MBR_OK 0
#define MBR_ERR_DATABASE -1      /* the voice file cannot be read */
#define MBR_ERR_FORMAT -2        /* the voice file is damaged or not a voice */
#define MBR_ERR_PHONEME -3       /* a phoneme the voice does not have */
#define MBR_ERR_DIPHONE -4       /* a pair of phonemes the voice has no diphone for */
#define MBR_ERR_SYNTAX -5        /* a line that is not a phoneme line, or longer than 1024 bytes */
#define MBR_ERR_TOO_LONG -6      /* a text longer than the whole input buffer */
#define MBR_ERR_NOT_READY -7     /* no voice: init_MBR has not succeeded */
#define MBR_ERR_ARGUMENT -8      /* a null pointer or a value out of range */

/* Bytes of input text held at once: written but not yet synthesised. */
#define MBR_INPUT_BUFFER_SIZE 8192

/* Sample formats for readtype_MBR. */
#define MBR_LIN16 0 /* 16-bit signed, as read_MBR */
#define MBR_LIN8 1  /* 8-bit unsigned, 128 silence */
#define MBR_ULAW 2  /* G.711 mu-law bytes */
#define MBR_ALAW 3  /* G.711 A-law bytes */

/* Loads the voice file; 0, or a negative error code. Replaces a voice loaded
 * before; after a failure no voice is loaded. */
MBR_API int init_MBR(const char* database);
/* As init_MBR, with phoneme names changed. Both lists are blank-separated
 * pairs: rename "old new ..." makes the voice's phoneme old answer to new only;
 * clone "old new ..." makes it answer to new as well. Either may be NULL or "". */
MBR_API int init_rename_MBR(const char* database, const char* rename, const char* clone);
/* Releases the voice and all state. */
MBR_API void close_MBR(void);
/* Drops pending input, output, the pitch curve and any error. */
MBR_API void reset_MBR(void);

/* Queues text. Returns the number of bytes taken: all of it, or 0 when it does
 * not fit in the free input space (nothing is taken then). A text larger than
 * the whole buffer also sets MBR_ERR_TOO_LONG. A line is checked when it is
 * complete, so an unknown phoneme is reported by the write that ends its line. */
MBR_API int write_MBR(const char* text);
/* Same as writing "#\n" (ending a last line first); a little room is kept for
 * it, so it fits whenever the buffer was not filled by flushes. Returns 1, or
 * 0 when it does not fit or an error is pending. */
MBR_API int flush_MBR(void);
/* Synthesises what is ready and copies at most n samples into buffer. Returns
 * the number of samples, 0 when none is ready, or a negative error code. */
MBR_API int read_MBR(short* buffer, int n);
/* As read_MBR in one of the MBR_LIN16..MBR_ALAW formats; n counts samples
 * (bytes of buffer: 2n for MBR_LIN16, n for the others). */
MBR_API int readtype_MBR(void* buffer, int n, int type);

/* The last error code, 0 when there was none. */
MBR_API int lastError_MBR(void);
/* Copies the last error's text (zero-terminated, cut to length - 1 bytes). */
MBR_API void lastErrorStr_MBR(char* buffer, int length);
/* 1: unknown phonemes and diphones become silence instead of errors. */
MBR_API void setNoError_MBR(int no_error);
MBR_API int getNoError_MBR(void);

/* Output rate in Hz (8000 to 48000; other values are ignored). Durations and
 * pitch stay as asked; the voice's timbre scales with the rate, as no
 * resampling is done. Changing it drops pending input, as reset_MBR. */
MBR_API void setFreq_MBR(int freq);
MBR_API int getFreq_MBR(void);
/* Gain applied to every sample (1.0 unchanged; samples are clipped; a
 * negative value or one that is not a number is ignored). */
MBR_API void setVolumeRatio_MBR(float ratio);
MBR_API float getVolumeRatio_MBR(void);

/* Copies the version text ("3.3 NAVIRA" style: number then name) and returns
 * its length. */
MBR_API int getVersion_MBR(char* buffer, int length);
/* Copies information text number index about the loaded voice and returns its
 * length, or -1 when there is no such text or no voice:
 *   0 the voice's name, 1 its description, 2 sample rate and counts,
 *   3 the phoneme names separated by blanks. */
MBR_API int getDatabaseInfo_MBR(char* buffer, int length, int index);
/* Only the built-in text parser exists: NULL selects it and returns 0; any
 * other value is refused with MBR_ERR_ARGUMENT. */
MBR_API int setParser_MBR(void* parser);

/* A phoneme held apart from the input, for callers that build phonemes
 * themselves: name, duration in ms and pitch points (position %, Hz). */
typedef struct MBR_Phone MBR_Phone;
MBR_API MBR_Phone* init_Phone(const char* name, float duration_ms);
/* Gives the phoneme a new name and duration and removes its pitch points. */
MBR_API void reset_Phone(MBR_Phone* phone, const char* name, float duration_ms);
MBR_API void close_Phone(MBR_Phone* phone);
/* Adds a pitch point; returns the number of points, or MBR_ERR_ARGUMENT. */
MBR_API int appendf0_Phone(MBR_Phone* phone, float position, float frequency);

#ifdef __cplusplus
}
#endif

#endif
