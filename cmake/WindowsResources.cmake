# The Windows resources of vextupdate.exe (app/win/): the application manifest, the icon and the
# version resource, all filled in from the project's version. The icon is rendered at build time
# from app/win/vextupdate.svg (rsvg-convert) and packed into an .ico (ImageMagick).

# Who publishes the program: the version resource's company and copyright lines.
set(VX_PUBLISHER "Vextorin" CACHE STRING "Publisher named in the Windows version resource")
# The build year (SOURCE_DATE_EPOCH, when set, makes it reproducible).
string(TIMESTAMP _vx_year "%Y")
set(VX_COPYRIGHT "© ${_vx_year} ${VX_PUBLISHER}" CACHE STRING
  "Copyright line of the Windows version resource")

function(vx_windows_resources target)
  # The version resource and the manifest's identity need four numbers (a manifest with fewer
  # keeps the program from starting); the project's version gives the first ones.
  set(numbers "")
  foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      list(APPEND numbers 0)
    else()
      list(APPEND numbers "${PROJECT_VERSION_${part}}")
    endif()
  endforeach()
  list(JOIN numbers "." VX_VERSION_DOTTED)
  list(JOIN numbers "," VX_VERSION_COMMAS)

  set(src ${PROJECT_SOURCE_DIR}/app/win)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/win)
  set(VX_MANIFEST_FILE ${out}/vextupdate.manifest)
  set(VX_ICON_FILE ${out}/vextupdate.ico)
  configure_file(${src}/vextupdate.manifest.in ${VX_MANIFEST_FILE} @ONLY)
  configure_file(${src}/vextupdate.rc.in ${out}/vextupdate.rc @ONLY)

  # The sizes the shell and Qt ask for: small and large icons at 100 to 200 % scaling, and the
  # 256-pixel view of Explorer (stored compressed as PNG by ImageMagick).
  find_program(VX_RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(VX_IMAGEMAGICK_CONVERT convert REQUIRED)
  set(sizes 16 20 24 32 40 48 64 256)
  set(pngs "")
  set(render "")
  foreach(s IN LISTS sizes)
    list(APPEND pngs ${out}/icon-${s}.png)
    list(APPEND render COMMAND ${VX_RSVG_CONVERT} -w ${s} -h ${s} -o ${out}/icon-${s}.png
                               ${src}/vextupdate.svg)
  endforeach()
  add_custom_command(OUTPUT ${VX_ICON_FILE}
    ${render}
    COMMAND ${VX_IMAGEMAGICK_CONVERT} ${pngs} ${VX_ICON_FILE}
    DEPENDS ${src}/vextupdate.svg
    COMMENT "Rendering the program icon"
    VERBATIM)
  target_sources(${target} PRIVATE ${out}/vextupdate.rc)
  # windres reads the manifest and the icon while it compiles the script.
  set_source_files_properties(${out}/vextupdate.rc PROPERTIES
    OBJECT_DEPENDS "${VX_ICON_FILE};${VX_MANIFEST_FILE}")
  # What the tests expect to read back.
  set_target_properties(${target} PROPERTIES VX_VERSION_DOTTED ${VX_VERSION_DOTTED}
                                             VX_MANIFEST_FILE ${VX_MANIFEST_FILE})
endfunction()
