/* A compositor flush that is always there and returns at once. */
int DwmFlush(void) { return 0; }
