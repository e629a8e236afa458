# An include folder holds the headers a library may see; "../" past it would
# reach any folder. No file of SOURCE_DIR includes with a path that climbs.
file(GLOB_RECURSE files ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(found "")
foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    foreach(line IN LISTS lines)
        string(APPEND found "\n${file}: ${line}")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "includes that climb out of the include folders:${found}")
endif()
