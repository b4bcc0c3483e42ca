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

// Processes events until done() holds; false after timeoutMs.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// A fixture with nothing in it, all four files written (empty).
TErpFixture EmptyErpFixture();

// Restores the process's master data and settings after a test that
// changes them.
class TMasterDataGuard
{
public:
    TMasterDataGuard();
    ~TMasterDataGuard();

private:
    std::string FFormat;
};
