# The JUCE modules, compiled once into one static library that the plug-in, the tests and the
# benchmarks all link. The library re-exports the modules' include folders and definitions so
# that consumers never link a juce:: module target (that would compile JUCE a second time).
# The framework's recommended configuration flags are left out: they add nothing beyond CMake's
# own in Release and RelWithDebInfo, and in Debug they would override the build's own choice of
# optimisation and debug information (the sanitizer builds choose lighter ones).

add_library(velmoran_juce STATIC)

target_link_libraries(velmoran_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_processors
        juce::juce_cryptography
    PUBLIC
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

target_compile_definitions(velmoran_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_STANDALONE_APPLICATION=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_include_directories(velmoran_juce INTERFACE
    $<TARGET_PROPERTY:velmoran_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(velmoran_juce INTERFACE
    $<TARGET_PROPERTY:velmoran_juce,COMPILE_DEFINITIONS>)

set_target_properties(velmoran_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# JUCE 7.0.5's GIF decoder reads two bytes before its buffer on the first code (it decodes the
# drag cursor the framework shows for the dragging-hand cursor and for external file drags), so
# the sanitizer build leaves array bounds of that one unit unchecked.
if(VELMORAN_SANITIZE)
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp"
        TARGET_DIRECTORY velmoran_juce
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=bounds")
endif()
