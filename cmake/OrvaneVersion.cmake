# Version blocks and class registrations.
#
# orvane_version_resource(TARGET t [DESCRIPTION text] [FILE_VERSION a.b.c.d]
#     [FILE_VERSION_STRING s] [PRODUCT_VERSION a.b.c.d] [PRODUCT_VERSION_STRING s]
#     [FLAGS n] [TRANSLATION llllcccc] [STRINGS key=value ...] [DESCRIPTION_FILE f])
#   Embeds a version block in t (a program or shared library). The block has one
#   translation (default 040904E4) whose string table holds FileDescription,
#   FileVersion, ProductVersion and the STRINGS; versions default to PROJECT_VERSION,
#   the version strings to the versions. DESCRIPTION_FILE instead names a complete
#   description in the generator's text form and ignores the other options.
#
# orvane_apply_version_resources()
#   Called once at the end of the top-level CMakeLists.txt: gives the program and
#   each component library that exists its block, and writes the class
#   registrations for the build tree (beside the program) and the installed tree.
include_guard(DIRECTORY)

# The release these blocks describe. A fixed date keeps builds reproducible.
set(ORVANE_RELEASE_DATE "2026-12-15")
set(ORVANE_COPYRIGHT "Copyright (C) 2026 the Orvane developers")
set(ORVANE_PROJECT "Orvane measured value panel")

# The components: module name | CMake target | class id | version. The order is the
# order of the About page's module list.
set(ORVANE_COMPONENTS
  "NexoCmdProtocol5|nexocmdprotocol5|{8553E5ED-B614-46EB-B038-C3BE6A150AAE}|5.3.1.118"
  "Chronik|chronik|{3CF8FE7A-9580-4BE5-B819-D2AD955183F2}|1.4.0.22"
  "Arborix|arborix|{029024D7-7753-4ACB-97BA-F5E63435ED78}|3.2.0.41"
  "Postrel|postrel|{1438008A-6163-42C2-BD42-E7B6A41E77D8}|2.1.0.15"
  "Tabulon2X|tabulon2x|{E71BAC94-2D6A-437B-A089-218CB39FCE18}|2.0.3.57"
  "Numira|numira|{ED178E65-3C87-4359-B2B2-3A27FC9DC08C}|1.7.2.90"
)

set(ORVANE_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated/versioninfo)
set(ORVANE_COMPONENTS_HEADER ${ORVANE_GENERATED_INCLUDE_DIR}/OrvaneComponents.h)

# Writes only when the text changes, so unchanged inputs rebuild nothing.
function(_orvane_write_if_changed file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

# The component table as C++, for the About page.
function(_orvane_write_components_header)
  set(rows "")
  foreach(entry IN LISTS ORVANE_COMPONENTS)
    string(REPLACE "|" ";" f "${entry}")
    list(GET f 0 name)
    list(GET f 1 target)
    list(GET f 2 clsid)
    list(GET f 3 version)
    string(SUBSTRING "${clsid}" 1 8 l)
    string(SUBSTRING "${clsid}" 10 4 w1)
    string(SUBSTRING "${clsid}" 15 4 w2)
    string(SUBSTRING "${clsid}" 20 4 b12)
    string(SUBSTRING "${clsid}" 25 12 b38)
    set(bytes "")
    foreach(i RANGE 0 2 2)
      string(SUBSTRING "${b12}" ${i} 2 b)
      list(APPEND bytes "0x${b}")
    endforeach()
    foreach(i RANGE 0 10 2)
      string(SUBSTRING "${b38}" ${i} 2 b)
      list(APPEND bytes "0x${b}")
    endforeach()
    list(JOIN bytes ", " bytes)
    string(APPEND rows
      "    {u\"${name}\", u\"${target}\", u\"${clsid}\", QUuid(0x${l}, 0x${w1}, 0x${w2}, ${bytes}), u\"${version}\"},\n")
  endforeach()
  list(LENGTH ORVANE_COMPONENTS count)
  _orvane_write_if_changed(${ORVANE_COMPONENTS_HEADER} "#pragma once
// Generated from the component table in cmake/OrvaneVersion.cmake. Do not edit.

#include <QStringView>
#include <QUuid>

#include <array>

struct OrvaneComponent
{
    QStringView name;        // module name as the About page lists it
    QStringView target;      // the library's build target, also its file's base name
    QStringView classIdText; // registry text form of the class id
    QUuid classId;
    QStringView version;     // the version its block carries
};

// In the order of the About page's module list.
inline constexpr std::array<OrvaneComponent, ${count}> OrvaneComponents = {{
${rows}}};
")
endfunction()
_orvane_write_components_header()

function(orvane_version_resource)
  cmake_parse_arguments(V ""
    "TARGET;DESCRIPTION;FILE_VERSION;FILE_VERSION_STRING;PRODUCT_VERSION;PRODUCT_VERSION_STRING;FLAGS;TRANSLATION;DESCRIPTION_FILE"
    "STRINGS" ${ARGN})
  if(NOT TARGET ${V_TARGET})
    message(FATAL_ERROR "orvane_version_resource: no target '${V_TARGET}'")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/generated/versionblocks)
  set(out ${dir}/${V_TARGET}_version.cpp)

  if(V_DESCRIPTION_FILE)
    get_filename_component(desc ${V_DESCRIPTION_FILE} ABSOLUTE)
  else()
    foreach(v FILE_VERSION PRODUCT_VERSION FILE_VERSION_STRING PRODUCT_VERSION_STRING FLAGS TRANSLATION)
      if(NOT DEFINED V_${v})
        set(V_${v} "")
      endif()
    endforeach()
    if(V_FILE_VERSION STREQUAL "")
      set(V_FILE_VERSION ${PROJECT_VERSION})
    endif()
    if(V_PRODUCT_VERSION STREQUAL "")
      set(V_PRODUCT_VERSION ${V_FILE_VERSION})
    endif()
    if(V_FILE_VERSION_STRING STREQUAL "")
      set(V_FILE_VERSION_STRING ${V_FILE_VERSION})
    endif()
    if(V_PRODUCT_VERSION_STRING STREQUAL "")
      set(V_PRODUCT_VERSION_STRING ${V_PRODUCT_VERSION})
    endif()
    if(V_FLAGS STREQUAL "")
      set(V_FLAGS 0)
    endif()
    if(V_TRANSLATION STREQUAL "")
      set(V_TRANSLATION 040904E4)
    endif()
    string(SUBSTRING "${V_TRANSLATION}" 0 4 lang)
    string(SUBSTRING "${V_TRANSLATION}" 4 4 codepage)
    get_target_property(type ${V_TARGET} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(filetype 0x1)
    else()
      set(filetype 0x2)
    endif()
    set(text "file-version = ${V_FILE_VERSION}\nproduct-version = ${V_PRODUCT_VERSION}\n")
    string(APPEND text "flags = ${V_FLAGS}\ntype = ${filetype}\ntranslation = ${lang} ${codepage}\n")
    set(strings "FileDescription=${V_DESCRIPTION}" "FileVersion=${V_FILE_VERSION_STRING}"
                "ProductVersion=${V_PRODUCT_VERSION_STRING}" ${V_STRINGS})
    foreach(s IN LISTS strings)
      if(s MATCHES "\n")
        message(FATAL_ERROR "orvane_version_resource: a string holds a line break: '${s}'")
      endif()
      string(FIND "${s}" "=" eq)
      if(eq LESS 1)
        message(FATAL_ERROR "orvane_version_resource: '${s}' is not key=value")
      endif()
      string(SUBSTRING "${s}" 0 ${eq} key)
      math(EXPR at "${eq} + 1")
      string(SUBSTRING "${s}" ${at} -1 value)
      string(APPEND text "string ${V_TRANSLATION} ${key} = ${value}\n")
    endforeach()
    set(desc ${dir}/${V_TARGET}.version)
    _orvane_write_if_changed(${desc} "${text}")
  endif()

  string(MAKE_C_IDENTIFIER "orvane_version_block_${V_TARGET}" symbol)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:orvane-verres> block ${desc} ${out} ${symbol}
    DEPENDS ${desc} orvane-verres
    COMMENT "Writing the version block of ${V_TARGET}"
    VERBATIM)
  add_custom_target(${V_TARGET}_version_block DEPENDS ${out})
  add_dependencies(${V_TARGET} ${V_TARGET}_version_block)
  set_source_files_properties(${out} TARGET_DIRECTORY ${V_TARGET}
    PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
  target_sources(${V_TARGET} PRIVATE ${out})
endfunction()

function(orvane_apply_version_resources)
  if(TARGET orvane)
    orvane_version_resource(TARGET orvane DESCRIPTION "Orvane"
      FILE_VERSION ${PROJECT_VERSION} FILE_VERSION_STRING ${PROJECT_VERSION}
      PRODUCT_VERSION ${PROJECT_VERSION} PRODUCT_VERSION_STRING "1.0.0.0"
      STRINGS "LegalCopyright=${ORVANE_COPYRIGHT}" "Date=${ORVANE_RELEASE_DATE}"
              "Project=${ORVANE_PROJECT}" "ProductName=Orvane" "OriginalFilename=orvane")
  endif()
  # The panel without a screen answers GetVersion as the desktop program does.
  if(TARGET orvane-headless)
    orvane_version_resource(TARGET orvane-headless DESCRIPTION "Orvane"
      FILE_VERSION ${PROJECT_VERSION} FILE_VERSION_STRING ${PROJECT_VERSION}
      PRODUCT_VERSION ${PROJECT_VERSION} PRODUCT_VERSION_STRING "1.0.0.0"
      STRINGS "LegalCopyright=${ORVANE_COPYRIGHT}" "Date=${ORVANE_RELEASE_DATE}"
              "Project=${ORVANE_PROJECT}" "ProductName=Orvane" "OriginalFilename=orvane-headless")
  endif()

  set(build_list "")
  set(install_list "")
  foreach(entry IN LISTS ORVANE_COMPONENTS)
    string(REPLACE "|" ";" f "${entry}")
    list(GET f 0 name)
    list(GET f 1 target)
    list(GET f 2 clsid)
    list(GET f 3 version)
    if(NOT TARGET ${target})
      continue()
    endif()
    # A static library would carry its block into whatever links it.
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "SHARED_LIBRARY" AND NOT type STREQUAL "MODULE_LIBRARY")
      continue()
    endif()
    orvane_version_resource(TARGET ${target} DESCRIPTION "${name}" FILE_VERSION ${version}
      STRINGS "LegalCopyright=${ORVANE_COPYRIGHT}" "Date=${ORVANE_RELEASE_DATE}"
              "Project=${ORVANE_PROJECT}" "ProductName=Orvane" "InternalName=${name}")
    orvane_install_library(${target})
    string(APPEND build_list "${clsid}\t$<TARGET_FILE:${target}>\n")
    string(APPEND install_list "${clsid}\t${ORVANE_INSTALL_FULL_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:${target}>\n")
  endforeach()

  set(gen ${CMAKE_BINARY_DIR}/generated/registrations)
  set(build_reg ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/orvane-classes.reg)
  set(install_reg ${gen}/orvane-classes.reg)
  file(GENERATE OUTPUT ${gen}/build.list CONTENT "${build_list}")
  file(GENERATE OUTPUT ${gen}/install.list CONTENT "${install_list}")
  add_custom_command(OUTPUT ${build_reg} ${install_reg}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:orvane-verres> registry ${gen}/build.list ${build_reg}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:orvane-verres> registry ${gen}/install.list ${install_reg}
    DEPENDS ${gen}/build.list ${gen}/install.list orvane-verres
    COMMENT "Writing the class registrations"
    VERBATIM)
  add_custom_target(orvane_class_registrations ALL DEPENDS ${build_reg} ${install_reg})
  install(FILES ${install_reg} DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane)
  if(TARGET orvane)
    add_dependencies(orvane orvane_class_registrations)
  endif()
endfunction()
