// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace platform {

// Reading a response head as libcurl hands it over: one line at a time, line end included.
// Nothing here trusts the server: a line may be empty, endless, or hold any byte.

// The status code of a status line: the digits among the three characters after its first
// blank ("HTTP/1.1 206 Partial Content" gives 206, a line cut short after "HTTP/1.1 20"
// gives 20); 0 without a blank or when one of those characters is not a digit.
int statusOfLine(const std::string& line);

struct ResponseHead {
    std::string text; // status line first, every line with its line end
    int status = 0;
};

// Gathers the lines of the heads of one request. A line that begins with "HTTP/" starts a
// new head and a blank line ends it; an interim answer (1xx) is dropped, since the real one
// follows it, so the head handed out is that of the final answer.
class ResponseHeadReader {
public:
    // The final head, once the line that ends it has been taken.
    std::optional<ResponseHead> take(const std::string& line);

private:
    std::string block_;
    int blockStatus_ = 0;
};

// The value of the first "Location" line of a head (name in any letter case), without the
// blanks, tabs and line ends around it; empty when there is none.
std::string locationIn(const std::string& head);

// Why a redirect was not followed.
enum class RedirectRefusal {
    None,
    TooMany, // one more than the most a request follows (a loop ends so too)
    NotHttp, // to an address that is not http or https
};

// Where a Location sends the request, resolved against the address that answered it the way
// libcurl resolves its own redirects, without its fragment; nothing unless that is an http or
// https address.
std::optional<std::string> redirectTarget(const std::string& base, const std::string& location);

// The value of the first header of that name in a head (letter case ignored, blanks around
// the name and the value dropped); empty when no line after the status line has that name.
QString headerValue(const QString& head, const QString& name);

} // namespace platform
