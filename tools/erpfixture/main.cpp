// erpfixture: writes an ERP data directory for tests, benchmarks and the
// demo installation.
//
//   erpfixture DESCRIPTION TARGET_DIR   the fixture the description file names
//   erpfixture --documents N TARGET_DIR only DATEN/DOKUMENT.DBF, N synthetic
//                                       documents

#include "ErpFixture.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

int Usage()
{
    std::cerr << "usage: erpfixture DESCRIPTION TARGET_DIR\n"
                 "       erpfixture --documents COUNT TARGET_DIR\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 4 && std::string(argv[1]) == "--documents") {
            TErpFixture fx;
            fx.WritePersonal = fx.WriteCostCentres = fx.WriteCostTypes = false;
            fx.GeneratedDocuments = std::stoi(argv[2]);
            if (fx.GeneratedDocuments < 0)
                return Usage();
            WriteErpFixture(argv[3], fx);
            return 0;
        }
        if (argc != 3)
            return Usage();
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "erpfixture: cannot read " << argv[1] << "\n";
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        WriteErpFixture(argv[2], ParseErpFixture(text.str()));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "erpfixture: " << e.what() << "\n";
        return 1;
    }
}
