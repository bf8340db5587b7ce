#include "commands/session.h"

#include "commands/common.h"

namespace korvane {

fw::Reply check_setup_status(const fw::AppHandle&, AppState&) {
    return not_implemented("check_setup_status");
}

fw::Reply setup_master_password(std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("setup_master_password");
}

fw::Reply verify_master_password(std::string, const fw::AppHandle&, AppState&) {
    return not_implemented("verify_master_password");
}

fw::Reply logout(AppState&) { return not_implemented("logout"); }

fw::Reply generate_mfa_secret() { return not_implemented("generate_mfa_secret"); }

fw::Reply verify_mfa_token(std::string, std::string) { return not_implemented("verify_mfa_token"); }

fw::Reply generate_totp(std::string) { return not_implemented("generate_totp"); }

fw::Reply generate_next_totp(std::string) { return not_implemented("generate_next_totp"); }

}  // namespace korvane
