#pragma once

#include "ErpFixture.h"
#include "TestSupport.h"

#include <functional>
#include <string>

// An ERP data directory "ERP" inside a temporary installation directory.
class TErpDir
{
public:
    explicit TErpDir(const TErpFixture& fixture);

    const std::filesystem::path& Base() const { return FTemp.Path(); }
    std::filesystem::path Path() const { return FTemp / "ERP"; }
    // The directory text as a user types it: absolute, with "/".
    std::string Text() const { return Path().string(); }

private:
    TTempDir FTemp;
};

// A fixture with nothing in it, all four files written (empty).
TErpFixture EmptyErpFixture();
