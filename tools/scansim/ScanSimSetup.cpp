// scansim-setup: writes a scanner simulator folder and the matching registry
// file from a description (format in SimFolder.h).

#include "SimFolder.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
    // Exactly three arguments are required; otherwise the usage is printed and the status is 2.
    if (argc != 4) {
        std::cerr << "usage: scansim-setup <description> <simulator folder> <registry file>\n"
                     "  then run Quarnel with QUARNEL_CSP2_LIBRARY=<bin>/libcsp2sim.so,\n"
                     "  QUARNEL_SCANNER_SIM=<simulator folder> and\n"
                     "  QUARNEL_SCANNER_REGISTRY=<registry file>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "scansim-setup: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    // The whole description is read into memory; binary mode keeps any CR bytes, which Lines then
    // strips.
    text << in.rdbuf();
    try {
        // Parsing finishes before anything is written, so a bad description leaves an existing
        // folder untouched; parse and write errors are both reported with the description's path
        // and status 1.
        ScanSim::TSimSetup setup = ScanSim::ParseSimDescription(text.str());
        ScanSim::WriteSimSetup(setup, argv[2], argv[3]);
        std::cout << "scansim-setup: " << setup.Scanners.size() << " scanner(s), "
                  << setup.Registry.size() << " registry entr"
                  << (setup.Registry.size() == 1 ? "y" : "ies") << " written\n";
    } catch (const std::exception& e) {
        std::cerr << "scansim-setup: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
