/* A stand-in for the outside music library: every entry the runtime binds,
   recording the calls it gets in "pxtone_calls.txt" of the current folder. */
#include <stdio.h>

static void note(const char* text) {
  FILE* f = fopen("pxtone_calls.txt", "a");
  if (f) {
    fputs(text, f);
    fputc('\n', f);
    fclose(f);
  }
}

int pxtone_Ready(void* window, int channels, int sps, int bps, float buffer, int direct, void* callback) {
  (void)window;
  (void)direct;
  (void)callback;
  FILE* f = fopen("pxtone_calls.txt", "a");
  if (f) {
    fprintf(f, "ready %d %d %d %.1f\n", channels, sps, bps, buffer);
    fclose(f);
  }
  return 1;
}
int pxtone_Reset(void) { return 1; }
int pxtone_Release(void) { note("release"); return 1; }
int pxtone_Tune_Load(void) { return 1; }
int pxtone_Tune_Release(void) { note("tune_release"); return 1; }
int pxtone_Tune_Start(void) { return 1; }
int pxtone_Tune_Fadeout(void) { return 1; }
void pxtone_Tune_SetVolume(void) {}
int pxtone_Tune_Stop(void) { note("tune_stop"); return 1; }
int pxtone_Tune_IsStreaming(void) { return 0; }
void pxtone_Tune_SetLoop(void) {}
const char* pxtone_GetLastError(void) { return ""; }
