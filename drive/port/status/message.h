// SPDX-FileCopyrightText: 2026 The Varelto developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

// lupdate finds the port layer's texts by this mark in the source; without Qt it marks
// and nothing more.  (Qt's own definition is the same, so either may come first.)
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

// A line for the user as its English words with places %1, %2 ... and what fills them, so
// that the window can give it in the user's language; this layer never translates.  What
// fills a place is itself a message: words of ours to translate, or a literal (a device,
// an address, the system's own error text) that stays as it is.
struct Message
{
    const char *text = nullptr; // English, marked with QT_TRANSLATE_NOOP("PortStatus", ...)
    std::vector<Message> args;  // for %1, %2 ... in order
    std::string literal;        // the whole message when `text` is null

    Message() = default;
    Message(const char *words, std::vector<Message> fill = {});
    static Message plain(std::string text);

    bool empty() const { return !text && literal.empty(); }

    // The message with its places filled, each text through `words` (English: as written).
    template<typename Words>
    std::string render(const Words &words) const;
    std::string english() const;
};

// `text` with each %N replaced by fill[N-1], in one pass: what fills a place is never
// read for places itself.  %N beyond the fill stays as it is.
std::string fillPlaces(const std::string &text, const std::vector<std::string> &fill);

template<typename Words>
std::string Message::render(const Words &words) const
{
    if (!text)
        return literal;
    std::vector<std::string> fill;
    fill.reserve(args.size());
    for (const Message &arg : args)
        fill.push_back(arg.render(words));
    return fillPlaces(words(text), fill);
}
