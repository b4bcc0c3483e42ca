/*
 * One record for the whole process, built with its defaults on first call.
 */
#include "booking/Settings.h"

TzeSettings& GlobalSettings()
{
    static TzeSettings settings;
    return settings;
}
