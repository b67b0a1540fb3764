#pragma once
// An object-service client for tests of a running server: one connection that stays up, used
// from a thread of its own while the test's (the main) thread serves the server's events.

#include <gtest/gtest.h>

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/object/client/object_client.h"
#include "tests/support/wait_for.h"

namespace kovo {

class ObjectClientThread {
 public:
  static constexpr int kWaitMs = 15000;

  // `token`: the service's (ObjectService::token()).
  ObjectClientThread(quint16 port, const std::string& token)
      : thread_([this, port, token] {
          object::ObjectClient client(kWaitMs);
          client.setToken(QString::fromStdString(token));
          // Without a connection every call is answered with its error.
          client.Connect("127.0.0.1", port);
          for (;;) {
            std::function<void(object::ObjectClient&)> task;
            {
              std::unique_lock lock(mutex_);
              ready_.wait(lock, [&] { return stop_ || !tasks_.empty(); });
              if (tasks_.empty()) return;
              task = std::move(tasks_.front());
              tasks_.pop_front();
            }
            task(client);
          }
        }) {}
  ~ObjectClientThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    ready_.notify_one();
    thread_.join();
  }

  // Runs `call` on the client's thread; its result, or "error <code>: <message>" for an error
  // answer and "error: <text>" for a broken connection.
  std::string Call(std::function<std::string(object::ObjectClient&)> call) {
    auto result = std::make_shared<std::promise<std::string>>();
    std::future<std::string> answer = result->get_future();
    Post([result, call = std::move(call)](object::ObjectClient& client) {
      try {
        result->set_value(call(client));
      } catch (const object::ObjectCallError& error) {
        result->set_value("error " + std::to_string(error.code()) + ": " + error.what());
      } catch (const std::exception& error) {
        result->set_value(std::string("error: ") + error.what());
      }
    });
    EXPECT_TRUE(WaitFor(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        kWaitMs));
    return answer.get();
  }

  // The rows of `select`, each row's values joined with "|" and the rows with "\n".
  std::string Select(const std::string& select) {
    return Call([select](object::ObjectClient& client) {
      std::string rows;
      for (const auto& row : client.cms_select1(QString::fromStdString(select)).rows) {
        std::string line;
        for (const auto& value : row) line += (line.empty() ? "" : "|") + value->toStdString();
        rows += (rows.empty() ? "" : "\n") + line;
      }
      return rows;
    });
  }

 private:
  void Post(std::function<void(object::ObjectClient&)> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void(object::ObjectClient&)>> tasks_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace kovo
