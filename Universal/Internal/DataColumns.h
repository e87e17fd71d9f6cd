#ifndef FOVIX_DATA_COLUMNS_H
#define FOVIX_DATA_COLUMNS_H

#include <string>
#include <typeinfo>
#include <vector>

// The column names of data files and trial lists, checked and reported the
// same way for both (internal to the framework).
namespace Fovix::DataColumns {

// Throws "ARGUMENT ERROR" on behalf of `owner` for no columns ("a data file
// needs at least one column.", `owner` naming itself), an empty name or a name
// given twice.
void check(const std::vector<std::string>& columns, const std::type_info& owner, const std::string& owner_name);

// Throws "ARGUMENT ERROR": unknown column "size" (the columns are: a, b).
[[noreturn]] void refuseUnknown(const std::string& column, const std::vector<std::string>& columns,
                                const std::type_info& owner);

}  // namespace Fovix::DataColumns

#endif
