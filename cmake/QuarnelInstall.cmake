# What an installation gets: the programs, the demo with its scanner
# simulator, and the scanner library in the package's own library folder
# (QUARNEL_INSTALL_PKGLIBDIR). Test programs, benchmarks and the other tools
# stay in the build tree. No RPATH: every library the programs link is a
# system one.

install(TARGETS quarnelctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(QUARNEL_BUILD_GUI)
  install(TARGETS quarnel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The demo installation with simulated scanners: the tool and the simulator
# library it points the scanner access at.
install(TARGETS quarnel-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS csp2sim LIBRARY DESTINATION ${QUARNEL_INSTALL_PKGLIBDIR} NAMELINK_SKIP)

# Our own scanner library, loaded at run time like the vendor's.
if(TARGET quarnel-scanner)
  install(TARGETS quarnel-scanner LIBRARY DESTINATION ${QUARNEL_SCANNER_LIBRARY_DIR})
endif()
