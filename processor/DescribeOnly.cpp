/*
 * Reads the environment on each call; unset or "true" gives false.
 */
#include "processor/DescribeOnly.h"

#include <cstdlib>
#include <cstring>

bool isDescribeOnlyRun()
{
    const auto* value = std::getenv ("VELMORAN_DESCRIBE_ONLY");
    return value != nullptr && std::strcmp (value, "1") == 0;
}
