# Shared build settings: warnings, sanitizers and the test helper.

# Never let the compiler fuse a multiply and an add on its own: stored scores
# and vectors are defined by separately rounded products and sums.
add_compile_options(-ffp-contract=off)

if(SAKVEL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(SAKVEL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT SAKVEL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "SAKVEL_SANITIZE must be empty, address or thread")
endif()

# Warnings for our own targets (not for third-party code).
function(sakvel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                           -Wnon-virtual-dtor -Wcast-align -Wunused -Woverloaded-virtual
                           -Wnull-dereference -Wdouble-promotion -Wformat=2)
endfunction()

# One build target per test label, so a sanitizer pass builds only what it runs:
# tests_engine (AddressSanitizer + UBSan), tests_threads (ThreadSanitizer), tests_app.
foreach(label engine threads app)
    if(NOT TARGET tests_${label})
        add_custom_target(tests_${label})
    endif()
endforeach()

# sakvel_tests(<name> LABELS <labels...> SOURCES <files...> LIBS <targets...>)
# One test executable per module, each case registered with ctest.
function(sakvel_tests name)
    cmake_parse_arguments(ARG "" "" "LABELS;SOURCES;LIBS" ${ARGN})
    foreach(label IN LISTS ARG_LABELS)
        if(NOT TARGET tests_${label})
            message(FATAL_ERROR "${name}: unknown test label ${label}")
        endif()
        add_dependencies(tests_${label} ${name})
    endforeach()
    # Test discovery cannot carry a list of labels, so they are joined into one
    # ("engine+threads"); ctest -L takes a regular expression and finds either part.
    list(JOIN ARG_LABELS "+" labels)
    add_executable(${name} ${ARG_SOURCES})
    sakvel_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        SAKVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        SAKVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 300
        PROPERTIES LABELS "${labels}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
