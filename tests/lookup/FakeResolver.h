// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Names for the page fetch without DNS: a test hands resolver() to the connects it makes
// (or to the window it builds), and every name they look up is answered from the table.
// Header only, so the window's tests can use it too ("lookup/FakeResolver.h").

#include "lookup/NameResolver.h"

#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace support {

class FakeResolver {
public:
    enum class Mode {
        AnswerAtOnce, // names of the table get their addresses, any other is not found
        NeverAnswer, // no lookup is ever answered (unless answerLate is called)
    };

    explicit FakeResolver(Mode mode = Mode::AnswerAtOnce)
        : state_(std::make_shared<State>())
    {
        state_->mode = mode;
        add("localhost", { "127.0.0.1" });
    }

    FakeResolver(const FakeResolver&) = delete;
    FakeResolver& operator=(const FakeResolver&) = delete;

    // The resolver to hand in. It may outlive this object: it holds the table itself.
    lookup::LCWinsock::NameResolver resolver() const
    {
        return [state = state_](const QString& name, lookup::LCWinsock::ResolveDone done) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->asked << name;
            if (state->mode == Mode::NeverAnswer) {
                state->waiting.push_back(std::move(done));
                return;
            }
            const auto found = state->table.find(name);
            done(found == state->table.end() ? lookup::LCWinsock::HostAddresses() : found->second);
        };
    }

    // `name` resolves to these literal addresses, in this order.
    void add(const QString& name, const std::vector<const char*>& addresses)
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->table[name] = parse(addresses);
    }

    // The names asked for so far, in order.
    QStringList asked() const
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->asked;
    }

    // Answers every lookup still waiting (NeverAnswer) with `address`, as an answer that
    // comes after the fetch gave up would. The number answered.
    int answerLate(const char* address)
    {
        std::vector<lookup::LCWinsock::ResolveDone> waiting;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            waiting.swap(state_->waiting);
        }
        for (const lookup::LCWinsock::ResolveDone& done : waiting)
            done(parse({ address }));
        return static_cast<int>(waiting.size());
    }

private:
    static lookup::LCWinsock::HostAddresses parse(const std::vector<const char*>& addresses)
    {
        lookup::LCWinsock::HostAddresses parsed;
        for (const char* text : addresses) {
            if (const auto address = lookup::LCWinsock::literalAddress(QString::fromLatin1(text)))
                parsed.push_back(*address);
        }
        return parsed;
    }

    struct State {
        std::mutex mutex;
        Mode mode = Mode::AnswerAtOnce;
        std::map<QString, lookup::LCWinsock::HostAddresses> table;
        QStringList asked;
        std::vector<lookup::LCWinsock::ResolveDone> waiting;
    };

    std::shared_ptr<State> state_;
};

} // namespace support
