// A loadable module that lacks the window's entry point, for the window module tests.
extern "C" int brimvale_some_other_function() { return 7; }
