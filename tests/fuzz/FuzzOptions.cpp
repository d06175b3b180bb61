// Sanitizer settings built into every fuzz program, so that a bare run of one on a
// single input reports and stops exactly as the CI runs do.

extern "C" const char* __ubsan_default_options();

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" ORVELLE_UBSAN_SUPPRESSIONS;
}
