// Compiled with the engine library's include paths and definitions only: the
// sound engine must build and be tested without JUCE.
#if __has_include(<juce_core/juce_core.h>) || __has_include(<juce_dsp/juce_dsp.h>) || __has_include(<JuceHeader.h>)
#error "A JUCE header is reachable from pg_engine: the engine must stay free of JUCE"
#endif
#if defined(JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED) || defined(JucePlugin_Name)
#error "JUCE definitions reach pg_engine"
#endif
