// Default options of the sanitizer runtimes, built into every test program and the test host
// of a sanitizer build, so that ctest and hand runs behave alike. Options in the usual
// environment variables (ASAN_OPTIONS, UBSAN_OPTIONS, TSAN_OPTIONS) still win.

#ifndef KORVIDAN_TSAN_SUPPRESSIONS
#error "KORVIDAN_TSAN_SUPPRESSIONS must name the suppressions file"
#endif

extern "C"
{
    // Used by the runtimes before main; they must not be instrumented themselves.
    __attribute__ ((visibility ("default"), no_sanitize_address, no_sanitize ("undefined")))
    const char*
    __asan_default_options()
    {
        // Loaded plug-ins are never unloaded (their unique symbols keep them), so leak checking at
        // exit still sees their globals as reachable: leaks stay on.
        return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1";
    }

    // JUCE's VST2 hosting (the test host's side) never frees the child-window list X11 gives it when
    // it looks for an editor's window; nothing of ours asks X11 for window lists. JUCE's OpenGL
    // attachment never frees the visual list X11 gives it either; nothing of ours asks for visuals.
    __attribute__ ((visibility ("default"), no_sanitize_address, no_sanitize ("undefined")))
    const char*
    __lsan_default_suppressions()
    {
        return "leak:XQueryTree\nleak:XGetVisualInfo\n";
    }

    __attribute__ ((visibility ("default"), no_sanitize_address, no_sanitize ("undefined")))
    const char*
    __ubsan_default_options()
    {
        return "print_stacktrace=1:halt_on_error=1";
    }

    __attribute__ ((visibility ("default"), no_sanitize ("thread")))
    const char*
    __tsan_default_options()
    {
        return "suppressions=" KORVIDAN_TSAN_SUPPRESSIONS ":second_deadlock_stack=1:history_size=4";
    }
}
