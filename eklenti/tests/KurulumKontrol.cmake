# Installs only the plug-in bundle into a fresh prefix and checks that it lands in the
# resources folder of the installed layout, file for file.
#   cmake -DBUILD=<build dir> -DSOURCE=<bundle> -DPREFIX=<empty folder> -P KurulumKontrol.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --component eklenti --prefix "${PREFIX}"
                RESULT_VARIABLE sonuc OUTPUT_QUIET)
if(NOT sonuc EQUAL 0)
    message(FATAL_ERROR "install failed: ${sonuc}")
endif()
file(GLOB_RECURSE kaynak RELATIVE "${SOURCE}" "${SOURCE}/*")
set(hedef "${PREFIX}/share/sakvel/Sakvel.lrplugin")
if(NOT kaynak)
    message(FATAL_ERROR "nothing in ${SOURCE}")
endif()
foreach(dosya IN LISTS kaynak)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SOURCE}/${dosya}" "${hedef}/${dosya}"
                    RESULT_VARIABLE farkli)
    if(NOT farkli EQUAL 0)
        message(FATAL_ERROR "${hedef}/${dosya} missing or different")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
