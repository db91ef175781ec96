// What provisioning installs (standins/manifest.txt), installed again row by row: a test puts
// back what it removed as scripts/provision leaves it.
#pragma once

#include <string>
#include <vector>

namespace rxtest
{
// Installs again the rows of these names (a stand-in's name is its file name) on the test's
// machine: a service row when its service is missing (its values imported then) with its
// protection set again, as scripts/provision installs it; the other rows through
// scripts/provision --only. 0 when everything was installed, else not (a name without a row
// included).
int Reprovision(const std::vector<std::string>& names);
} // namespace rxtest
