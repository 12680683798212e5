/*
 * Assembles the frame chain from a base stage and a post stage built on the same queue, library
 * and wait flag, adds them to this filter base first, and then feeds both the state. The post
 * stage takes the source both as its input and as the frame it blends with, so set_source also
 * forwards a new source to that blend input.
 */
#include "processor/film.h"

#include "processor/unavailable_tools.h"

namespace quenatix::processor {

namespace {
// Both stages' refusals in one message, so that a caller learns every missing tool at once.
void check_tools(const State& state) {
    auto missing = base_unavailable_tools(state);
    for (auto& tool : post_unavailable_tools(state)) missing.push_back(std::move(tool));
    if (!missing.empty()) throw UnavailableToolError("Film Filter", std::move(missing));
}
} // namespace

Film::Film(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, const std::shared_ptr<Viewport>& viewport,
           bool wait_until_completed, const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
    // Runs before either stage is made, so a missing tool throws before any kernel exists.
    check_tools(state);
    base_ = std::make_shared<Base>(command_queue, state, source, destination, wait_until_completed, library_path);
    post_ = std::make_shared<Post>(command_queue, state, source, source, destination, wait_until_completed,
                                   library_path);
    name = "Film Filter";
    add(base_, true, true);
    add(post_, true, true);
    base_->set_viewport(viewport);
    update(state);
}

Film::~Film() {
    post_.reset();
    base_.reset();
}

void Film::update(const State& state) {
    base_->update(state);
    post_->update(state);
}

void Film::set_source(const std::shared_ptr<TextureHolder>& source) {
    Filter::set_source(source);
    post_->set_blend_source(source);
}

} // namespace quenatix::processor
