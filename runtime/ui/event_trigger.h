/*
 * Routes UI events to callbacks that are kept as data in a list instead of in subclasses. Each
 * handler override passes its event to Fire with the matching EventTriggerType, and Fire walks
 * triggers and invokes the entries with that id. Pointer and axis events reach the callbacks as
 * BaseEventData&, so a listener that needs their extra fields has to cast back. A subclass that
 * overrides a handler without calling the base version silences the entries of that kind.
 */
#pragma once
// A component that receives every pointer and selection event and hands each to the listeners
// registered for its kind. Derived listeners override the handlers they treat differently.
#include <vector>

#include "runtime/ui/event_system.h"
#include "runtime/ui/ui_event.h"

namespace rt {

// Values follow from position, PointerEnter 0 up to Cancel 16, so a new kind inserted in the
// middle renumbers those after it wherever they are kept as numbers.
enum class EventTriggerType {
  PointerEnter,
  PointerExit,
  PointerDown,
  PointerUp,
  PointerClick,
  Drag,
  Drop,
  Scroll,
  UpdateSelected,
  Select,
  Deselect,
  Move,
  InitializePotentialDrag,
  BeginDrag,
  EndDrag,
  Submit,
  Cancel,
};

class EventTrigger : public UIBehaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IMoveHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
 public:
  struct Entry {
    // An entry whose id is never set answers clicks.
    EventTriggerType eventID = EventTriggerType::PointerClick;
    UIEvent<BaseEventData&> callback;
  };
  // Several entries may carry the same eventID. Their order here is the order in which they are
  // called.
  std::vector<Entry> triggers;

  void OnPointerEnter(PointerEventData& e) override { Fire(EventTriggerType::PointerEnter, e); }
  void OnPointerExit(PointerEventData& e) override { Fire(EventTriggerType::PointerExit, e); }
  void OnPointerDown(PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
  void OnPointerUp(PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
  void OnPointerClick(PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }
  void OnInitializePotentialDrag(PointerEventData& e) override { Fire(EventTriggerType::InitializePotentialDrag, e); }
  void OnBeginDrag(PointerEventData& e) override { Fire(EventTriggerType::BeginDrag, e); }
  void OnDrag(PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
  void OnEndDrag(PointerEventData& e) override { Fire(EventTriggerType::EndDrag, e); }
  void OnDrop(PointerEventData& e) override { Fire(EventTriggerType::Drop, e); }
  void OnScroll(PointerEventData& e) override { Fire(EventTriggerType::Scroll, e); }
  void OnUpdateSelected(BaseEventData& e) override { Fire(EventTriggerType::UpdateSelected, e); }
  void OnSelect(BaseEventData& e) override { Fire(EventTriggerType::Select, e); }
  void OnDeselect(BaseEventData& e) override { Fire(EventTriggerType::Deselect, e); }
  void OnMove(AxisEventData& e) override { Fire(EventTriggerType::Move, e); }
  void OnSubmit(BaseEventData& e) override { Fire(EventTriggerType::Submit, e); }
  void OnCancel(BaseEventData& e) override { Fire(EventTriggerType::Cancel, e); }

 private:
  // There is no early exit after a match, so duplicates of one kind all run. An event without a
  // matching entry ends here with no effect.
  void Fire(EventTriggerType id, BaseEventData& e) {
    for (size_t i = 0; i < triggers.size(); ++i)
      if (triggers[i].eventID == id) triggers[i].callback.Invoke(e);
  }
};

}  // namespace rt
