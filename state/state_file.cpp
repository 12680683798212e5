#include "state/state_file.h"

#include <exception>
#include <sstream>
#include <string>

#include "state/serialization.h"

namespace quenatix {

Error save_state_json(const State& state, std::ostream& out, const states::ProfileContainer& user) {
    try {
        const cereal::JSONOutputArchive::Options options(324, cereal::JSONOutputArchive::Options::IndentChar::space,
                                                         4);
        // The archive closes the root object in its destructor, which must not meet a stream that throws:
        // the text is made in memory and handed to the caller's stream in one write.
        std::ostringstream text;
        {
            cereal::JSONOutputArchive archive(text, options);
            State copy = state;
            copy.bind_profiles(user);
            archive(cereal::make_nvp("state", copy));
        }
        const std::string& written = text.str();
        out.write(written.data(), static_cast<std::streamsize>(written.size()));
        out.flush();
        if (!out) return Error(error_codes::operation_failed, "the state file could not be written");
        return {};
    } catch (const std::exception& e) {
        return Error(error_codes::operation_failed, e.what());
    }
}

} // namespace quenatix
