// Recognising a key=value connection string by its first keyword.
#include "platform/connection_string.h"

#include <cctype>

namespace {
// libpq's connection keywords (its documentation, section "Parameter Key Words").
const char *const kKeywords[] = {
    "host",
    "hostaddr",
    "port",
    "dbname",
    "user",
    "password",
    "passfile",
    "channel_binding",
    "connect_timeout",
    "client_encoding",
    "options",
    "application_name",
    "fallback_application_name",
    "keepalives",
    "keepalives_idle",
    "keepalives_interval",
    "keepalives_count",
    "tcp_user_timeout",
    "replication",
    "gssencmode",
    "sslmode",
    "requiressl",
    "sslcompression",
    "sslcert",
    "sslkey",
    "sslpassword",
    "sslcertmode",
    "sslrootcert",
    "sslcrl",
    "sslcrldir",
    "sslsni",
    "requirepeer",
    "require_auth",
    "ssl_min_protocol_version",
    "ssl_max_protocol_version",
    "krbsrvname",
    "gsslib",
    "gssdelegation",
    "service",
    "target_session_attrs",
    "load_balance_hosts",
};
} // namespace

// Takes the first run of lower-case letters and underscores after any leading white space, then
// wants '=' behind it and the run in kKeywords. In "dbname = line" the word ends at 6, the blank
// moves `end` to 7, and '=' stands there.
bool IsKeyValueConnectionString(const std::string &text) {
    std::size_t at = 0;
    // The cast keeps bytes above 0x7F, as in a UTF-8 path, from reaching isspace as negative
    // values, which it does not accept.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    std::size_t end = at;
    while (end < text.size() &&
           (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
    // Copied before `end` moves over the blanks, so they never enter the comparison.
    const std::string word = text.substr(at, end - at);
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
        ++end;
    // The bounds test comes before text[end] is read. "./host=x" stops at its dot with an empty
    // word and is refused here.
    if (word.empty() || end >= text.size() || text[end] != '=')
        return false;
    // Whole words are compared: "hostname=x" gets this far but equals no keyword.
    for (const char *keyword : kKeywords)
        if (word == keyword)
            return true;
    return false;
}
