// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "message.h"

#include <utility>

Message::Message(const char *words, std::vector<Message> fill)
    : text(words)
    , args(std::move(fill))
{
}

Message Message::plain(std::string text)
{
    Message m;
    // Leaving text null makes render return this literal as it is: no places are filled and
    // nothing is translated.
    m.literal = std::move(text);
    return m;
}

std::string Message::english() const
{
    // English is render with the identity as words, so each marked text comes out exactly as
    // written.
    return render([](const char *words) { return std::string(words); });
}

std::string fillPlaces(const std::string &text, const std::vector<std::string> &fill)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only one digit is read after %, so "%10" with one fill gives fill[0] followed by "0",
        // never a tenth place.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto place = static_cast<std::size_t>(text[i + 1] - '1');
            if (place < fill.size()) {
                out += fill[place];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
