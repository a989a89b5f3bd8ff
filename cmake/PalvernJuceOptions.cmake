# Definitions shared by every target that compiles JUCE's modules.
set(PG_JUCE_DEFINITIONS
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  # juce::dsp::FFT runs our own transforms (engine/fx/JuceFftEngine.cpp).
  JUCE_DSP_USE_STATIC_FFTW=1
  # The standalone program's own application class checks its settings file
  # before the framework reads it (processor/StandaloneApp.cpp).
  JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
