// The map writer's developer upload: the form goes to the configured address as a form POST and
// the answer text is logged as an error.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "maps/level/editor_serialize.h"
#include "runtime/web/web_request.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/routine_runner.h"
#include "tools/peers/http_file_server.h"

namespace {

// Runs the writer's upload routine against a local server that echoes the method and body, then
// reads the echo from the error log. The loop alternates between waiting for web completions and
// advancing a frame, because the routine needs both to finish.
class MapTestUploadTest : public enginetest::EngineTest {};

TEST_F(MapTestUploadTest, TheFormIsPostedToTheAddressAndTheAnswerLogged) {
  peers::HttpFileServer web;
  web.Handle("/upload", [](const peers::HttpRequestRecord& req) {
    peers::HttpReply reply;
    reply.body = "got " + req.method + " " + req.body;
    return reply;
  });
  auto* writer = rt::GameObject::Create("Editor")->AddComponent<MapEditor::EditorSerialize>();
  writer->url = web.BaseUrl() + "/upload";
  auto* runner = rt::GameObject::Create("Runner")->AddComponent<testsupport::RoutineRunner>();
  std::vector<std::string> errors;
  const int token = rt::LogEvents::AddThreaded([&](const std::string& m, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Error) errors.push_back(m);
  });
  runner->RunToEnd(writer->upload({{"map", "{\"theme\":4}"}, {"id", "7"}}));
  // The exchange takes real time and not frame time, so the limit of 20 s is measured on the
  // steady clock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!runner->done && std::chrono::steady_clock::now() < deadline) {
    rt::WebRequest::WaitForCompletions(20);
    Frames(1);
  }
  // The listener refers to the local errors list, so it is removed before that list goes out of
  // scope.
  rt::LogEvents::Remove(token);
  ASSERT_TRUE(runner->done);
  // The form is percent-encoded: { becomes %7B, the quote %22, the colon %3A and } %7D. Fields
  // keep their order and are joined by &.
  EXPECT_EQ(errors, (std::vector<std::string>{"got POST map=%7B%22theme%22%3A4%7D&id=7"}));
  EXPECT_EQ(web.Hits("/upload"), 1);
}

}  // namespace
