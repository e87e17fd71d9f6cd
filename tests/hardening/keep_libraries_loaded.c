/* Linked into the executables of the sanitizer builds only.
 *
 * Libraries loaded at run time stay loaded until the process ends: Mesa loads
 * its renderer (and LLVM with it) when a GLX display is opened and unloads it
 * when the display is closed, and a leak report made at exit cannot name an
 * unloaded library, so the suppressions for those libraries could not match.
 * Defined in the executable, this dlclose is the one every library calls. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
