#include "commands/generator.h"

#include "commands/common.h"

namespace korvane {

fw::Reply generate_password(std::uint64_t, bool, bool, bool) {
    return not_implemented("generate_password");
}

}  // namespace korvane
