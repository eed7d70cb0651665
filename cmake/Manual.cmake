# The user manual and its images, copied where the manual viewer looks for them: the VST3
# bundle's Contents/Resources and a Resources folder beside the standalone program. Runs on
# every build so that an edited manual or a rebuilt bundle always carries the current copy.
set(ZORV_MANUAL_SOURCE "${CMAKE_SOURCE_DIR}/resources/manual")
add_custom_target(ZorvManual ALL
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${ZORV_MANUAL_SOURCE}"
            "$<GENEX_EVAL:$<TARGET_PROPERTY:ZorvVeskZuri_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>/Contents/Resources"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${ZORV_MANUAL_SOURCE}"
            "$<TARGET_FILE_DIR:ZorvVeskZuri_Standalone>/Resources"
    COMMENT "Copying the user manual beside the plug-in and the standalone program"
    VERBATIM)
add_dependencies(ZorvManual ZorvVeskZuri_VST3 ZorvVeskZuri_Standalone)
