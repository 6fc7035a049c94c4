#pragma once
// The program's names of JCIDs: the name of the class made for each one.

#include <string>

namespace Korvanth::MSONE {

// The empty text for a value the table does not know.
std::string PropertySetName(int jcid);

}  // namespace Korvanth::MSONE
