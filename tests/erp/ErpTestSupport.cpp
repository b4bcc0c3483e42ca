/*
 * Builds ERP test directories from fixtures and supplies an empty fixture.
 */
#include "ErpTestSupport.h"

TErpDir::TErpDir(const TErpFixture& fixture)
{
    WriteErpFixture(Path(), fixture);
}

TErpFixture EmptyErpFixture()
{
    return TErpFixture{};
}
