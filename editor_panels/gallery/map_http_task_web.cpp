// The map download's HTTP request, on the engine's game-thread web requests.
#include "editor_panels/gallery/map_http_task.h"
#include "runtime/engine/log.h"
#include "runtime/web/web_request.h"

rt::Routine MapHttpTask::Get(std::string url, std::shared_ptr<std::string> reply) {
  auto request = rt::WebRequest::Get(url);
  rt::Debug::Log(url);
  co_await request->SendWebRequest();
  *reply = request->text();
}
