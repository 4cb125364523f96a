// Field marking and the capture for the capture browser. Runs in an isolated world of every
// frame of the page, so the page's own scripts see neither this object nor the channel to the
// window. The channel exists only in the top frame (the channel script, qwebchannel.js, is
// placed before this text).
//
// Frames talk to the top frame's copy of this script over a MessageChannel made for each frame
// document: a frame asks for it with a message that carries nothing, and the top frame hands one
// port over. Nothing that travels on a window's message events is obeyed, and no secret is sent
// where page scripts could read it; a frame's page could at most speak for its own frame, which
// its own form does anyway. A frame's claim that its field was chosen counts only while the
// user's focus is in that frame.
(function () {
  'use strict';
  const isTop = window === window.top;
  const kHover = '#FFFF00';
  const kChosen = '#FF0000';
  // Inline properties the marks set; each field gets its own values back.
  const kMarkProperties = [
    'border-top-width', 'border-right-width', 'border-bottom-width', 'border-left-width',
    'border-top-style', 'border-right-style', 'border-bottom-style', 'border-left-style',
    'border-top-color', 'border-right-color', 'border-bottom-color', 'border-left-color',
    'outline-width', 'outline-style', 'outline-color', 'outline-offset',
  ];
  let bridge = null;
  let hovered = null;  // {el, saved}
  let chosen = null;   // {el, saved}
  let capture = null;  // the capture under way in this frame
  // The top frame: the frame whose copy holds the chosen field, when not this one.
  let chosenFrame = null;
  // The top frame: the port of each frame document that asked for one.
  const ports = new Map();
  // The top frame: the last restore asked for, handed to frames that come later.
  let restoring = null;
  // A frame: its port to the top frame.
  let topPort = null;
  // Calls for the window made before the channel was up.
  const pending = [];

  // ---- Which fields are offered, and their marks ----

  function offered(el) {
    if (!el || el.nodeType !== 1 || el.disabled || el.readOnly) return false;
    const tag = el.localName;
    if (tag === 'textarea') return oneLineBox(el);
    if (tag !== 'input') return false;
    // A missing or unknown type reads as "text".
    return ['text', 'search', 'url'].includes(String(el.type).toLowerCase());
  }
  // A text area is a search box when it is used as a one-line box: one row, or marked by the
  // page as its search. A multi-line text area is for messages, not searches.
  function oneLineBox(el) {
    if (el.getAttribute('rows') !== null && el.rows === 1) return true;
    if (String(el.getAttribute('enterkeyhint')).toLowerCase() === 'search') return true;
    const namesSearch = (name) => /search/i.test(el.getAttribute(name) || '');
    if (['aria-label', 'name', 'placeholder'].some(namesSearch)) return true;
    for (let node = el.parentNode; node;) {
      if (node.nodeType === 1 &&
          (node.localName === 'search' ||
           String(node.getAttribute('role')).toLowerCase().split(/\s+/).includes('search'))) {
        return true;
      }
      node = node.parentNode || (node.nodeType === 11 ? node.host : null);
    }
    return false;
  }
  // The element under the event, inside open shadow roots too.
  function targetOf(e) {
    const path = typeof e.composedPath === 'function' ? e.composedPath() : [];
    return path.length > 0 ? path[0] : e.target;
  }
  function saveMarks(el) {
    return kMarkProperties.map(
        (name) => [name, el.style.getPropertyValue(name), el.style.getPropertyPriority(name)]);
  }
  function putBack(el, saved) {
    for (const [name, value, priority] of saved) {
      if (value === '') el.style.removeProperty(name);
      else el.style.setProperty(name, value, priority);
    }
  }
  // The border and the outline both: the browser draws its focus ring as an outline, which
  // would hide a border-only mark on the field the click has just focused.
  function mark(el, colour) {
    el.style.setProperty('border-width', '2px', 'important');
    el.style.setProperty('border-style', 'solid', 'important');
    el.style.setProperty('border-color', colour, 'important');
    el.style.setProperty('outline', '2px solid ' + colour, 'important');
    el.style.setProperty('outline-offset', '0px', 'important');
  }

  function enter(el) {
    if (!offered(el) || hovered || (chosen && chosen.el === el)) return;
    hovered = {el: el, saved: saveMarks(el)};
    mark(el, kHover);
  }
  function leave(el) {
    if (!hovered || hovered.el !== el) return;
    if (chosen && chosen.el === el) mark(el, kChosen);
    else putBack(el, hovered.saved);
    hovered = null;
  }
  // `restored`: chosen for an engine being edited, not by the user's click.
  function choose(el, restored) {
    if (!offered(el) || (chosen && chosen.el === el)) return;
    unchoose();
    // A field clicked was hovered first: what it had then is its own.
    const saved = (hovered && hovered.el === el) ? hovered.saved : saveMarks(el);
    chosen = {el: el, saved: saved};
    mark(el, kChosen);
    if (isTop) {
      takeChoice(null);
      tell('fieldChosen');
    } else {
      send({type: 'chosen', restored: !!restored});
    }
  }
  function unchoose() {
    if (!chosen) return;
    putBack(chosen.el, chosen.saved);
    chosen = null;
  }

  // Only the user's own mouse counts, not events a page script makes up.
  document.addEventListener('mouseover', (e) => e.isTrusted && enter(targetOf(e)), true);
  document.addEventListener('mousemove', (e) => e.isTrusted && enter(targetOf(e)), true);
  document.addEventListener('mouseout', (e) => e.isTrusted && leave(targetOf(e)), true);
  document.addEventListener('mouseup', (e) => {
    if (e.isTrusted && e.button === 0) choose(targetOf(e));
  }, true);

  // ---- Where a field is, so an edit finds it again ----

  // Selectors from the document down through each shadow root to the field.
  function pathOf(el) {
    const path = [];
    let node = el;
    while (node) {
      const root = node.getRootNode();
      path.unshift(selectorIn(root, node));
      node = root instanceof ShadowRoot ? root.host : null;
    }
    return path;
  }
  function selectorIn(root, el) {
    const tag = el.localName;
    const unique = (selector) => {
      try {
        return root.querySelectorAll(selector).length === 1 ? selector : null;
      } catch (e) {
        return null;
      }
    };
    if (el.id) {
      const byId = unique('#' + CSS.escape(el.id));
      if (byId) return byId;
    }
    const name = el.getAttribute('name');
    if (name) {
      const byName = unique(tag + '[name="' + CSS.escape(name) + '"]');
      if (byName) return byName;
    }
    // The chain of positions up to the root.
    const steps = [];
    for (let node = el; node && node.parentNode && node !== root; node = node.parentNode) {
      if (node.nodeType !== 1) break;
      let index = 1;
      for (let s = node.previousElementSibling; s; s = s.previousElementSibling) {
        if (s.localName === node.localName) ++index;
      }
      steps.unshift(node.localName + ':nth-of-type(' + index + ')');
      if (node.parentNode === root) break;
    }
    return steps.join(' > ');
  }
  function findPath(path) {
    let root = document;
    let el = null;
    for (let i = 0; i < path.length; ++i) {
      try {
        el = root.querySelector(String(path[i]));
      } catch (e) {
        return null;
      }
      if (!el) return null;
      if (i + 1 < path.length) {
        root = el.shadowRoot;
        if (!root) return null;
      }
    }
    return el;
  }

  // ---- What a form holds ----

  function lines(text) {
    return String(text).replace(/\r\n|\r|\n/g, '\r\n');
  }
  function formOf(el) {
    return el.form || null;
  }
  function isPassword(el) {
    return el.localName === 'input' && String(el.type).toLowerCase() === 'password';
  }
  // The password fields a submission from `el` can read: its form's and its document's.
  function passwordFields(el, form) {
    const found = new Set(Array.from(el.ownerDocument.getElementsByTagName('input')));
    if (form) for (const control of Array.from(form.elements)) found.add(control);
    return Array.from(found).filter(isPassword);
  }

  // The form's controls as the engine records them, in document order. What a password field
  // holds is never kept.
  function records(form, field) {
    const list = [];
    if (!form) return list;
    for (const el of Array.from(form.elements)) {
      try {
        const tag = el.localName;
        if (el === field) continue;
        if (tag === 'input') {
          const type = String(el.type).toLowerCase();
          if (['text', 'search', 'url', 'hidden', 'file', 'image'].includes(type)) {
            if (el.value === '' || type === 'hidden') continue;
            list.push(['input', el.name, type, el.value]);
          } else if (type === 'checkbox') {
            if (el.checked) list.push(['input', el.name, type, el.value === '' ? 'on' : el.value]);
          } else if (type === 'radio') {
            if (el.checked) list.push(['input', el.name, type, el.value]);
          }
        } else if (tag === 'select') {
          if (el.options.length === 0) continue;
          const option = el.options[el.selectedIndex];
          list.push(['select', el.name, '', option ? option.value : '']);
        } else if (tag === 'textarea') {
          if (!el.disabled) list.push(['textarea', el.name, '', el.value]);
        }
      } catch (e) {
        // A control that cannot be read is left out; the others still count.
      }
    }
    return list;
  }
  function entriesOf(formData) {
    const list = [];
    for (const [name, value] of formData) {
      list.push([lines(name), typeof value === 'string' ? lines(value) : value.name]);
    }
    return list;
  }

  // ---- Typing and Enter, as a person does ----

  function setValue(el, text) {
    const proto = el.localName === 'textarea' ? HTMLTextAreaElement.prototype
                                              : HTMLInputElement.prototype;
    // The element's own setter, past any a page's framework put on the element.
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, text);
  }
  function typeInto(el, text) {
    setValue(el, text);
    el.dispatchEvent(new InputEvent('input', {
      bubbles: true, composed: true, inputType: 'insertText', data: text,
    }));
  }
  function keyEvent(type) {
    const init = {
      key: 'Enter', code: 'Enter', keyCode: 13, which: 13, charCode: type === 'keypress' ? 13 : 0,
      bubbles: true, cancelable: true, composed: true, view: window,
    };
    const event = new KeyboardEvent(type, init);
    // Older pages read the legacy codes, which not every engine takes from the dictionary.
    for (const [name, value] of [['keyCode', 13], ['which', 13], ['charCode', init.charCode]]) {
      if (event[name] !== value) Object.defineProperty(event, name, {get: () => value});
    }
    return event;
  }
  // What Enter in a form's field does when nothing stops it: the form's default button is
  // clicked, or the form is sent.
  function submitImplicitly(form) {
    for (const el of Array.from(form.elements)) {
      const tag = el.localName;
      const type = String(el.type).toLowerCase();
      const submits = (tag === 'button' && type === 'submit') ||
                      (tag === 'input' && (type === 'submit' || type === 'image'));
      if (!submits) continue;
      if (el.disabled) break;
      el.click();
      return;
    }
    form.requestSubmit();
  }
  // A text area's Enter would only start a new line: for a one-line box in a form, OK sends
  // the form as its button does, as it does for every other field.
  function pressEnter(el, form) {
    let go = el.dispatchEvent(keyEvent('keydown'));
    if (go) go = el.dispatchEvent(keyEvent('keypress'));
    if (go && form) submitImplicitly(form);
    el.dispatchEvent(keyEvent('keyup'));
  }

  // ---- What this frame does for the window ----

  const here = {
    // Types the probe into the chosen field and presses Enter in it; the window stops the
    // navigation or notes the address change that follows.
    begin: function (probe) {
      if (!chosen || !chosen.el.isConnected) return {error: 'nofield'};
      const el = chosen.el;
      const form = formOf(el);
      if (form && /^\s*vbscript:/i.test(form.getAttribute('action') || '')) {
        return {error: 'vbscript'};
      }
      try {
        capture = {
          el: el, form: form, entries: null, value: el.value,
          target: form ? form.getAttribute('target') : null,
          noValidate: form ? form.noValidate : false,
          // What the user typed into password fields stays out of the address and the entries,
          // whatever the fields are called: they are empty while the form is sent.
          passwords: passwordFields(el, form).map((field) => [field, field.value]),
        };
        for (const [field] of capture.passwords) setValue(field, '');
        if (form) {
          // The results come to this window, whatever the page asked for, and a text that a
          // field's own checks would refuse is sent all the same.
          form.target = '';
          form.noValidate = true;
          // The first formdata event carries the browser's own entries, after the page's
          // handlers had their say.
          form.ownerDocument.addEventListener('formdata', (e) => {
            if (capture && capture.entries === null && e.target === capture.form) {
              capture.entries = entriesOf(e.formData);
            }
          }, true);
        }
        el.focus();
        typeInto(el, String(probe));
        pressEnter(el, form);
        return {ok: true, inFrame: !isTop, inForm: !!form};
      } catch (e) {
        return {error: 'script', message: String(e)};
      }
    },
    // What the capture sent and what the form holds now; the field gets its text back.
    finish: function () {
      const c = capture;
      if (!c || !chosen) return {error: 'nofield'};
      const form = c.form;
      const result = {
        formName: form ? (form.getAttribute('name') || '') : '',
        inputName: c.el.name || '',
        fieldPath: pathOf(c.el),
        url: document.URL,
        title: document.title,
        charset: document.characterSet,
        method: form ? String(form.method).toLowerCase() : 'get',
        enctype: form ? (form.getAttribute('enctype') || '') : '',
        entries: c.entries,
        records: records(form, c.el),
      };
      here.abort();
      return result;
    },
    // Puts the field and its form back as they were before the capture.
    abort: function () {
      const c = capture;
      capture = null;
      if (!c) return true;
      for (const [field, value] of c.passwords) {
        try {
          setValue(field, value);
        } catch (e) {
          // A field the page has changed into another kind keeps what it holds now.
        }
      }
      try {
        typeInto(c.el, c.value);
        if (c.form) {
          if (c.target === null) c.form.removeAttribute('target');
          else c.form.setAttribute('target', c.target);
          c.form.noValidate = c.noValidate;
        }
      } catch (e) {
        // The page may have taken the field away.
      }
      return true;
    },
    // Puts a captured engine's form values back and, when `markField` is set, chooses its
    // search field.
    restore: function (formName, inputName, saved, path, markField) {
      const find = (kind, name, type) => {
        for (const r of saved) {
          if (r.length >= 4 && r[0] === kind && r[1] === name && r[2] === type) return r[3];
        }
        return '';
      };
      // The path leads to the field within its own document: a frame with a field at the same
      // place is told apart by the form and field names.
      let field = Array.isArray(path) && path.length > 0 ? findPath(path) : null;
      if (field && (formOf(field) ? (formOf(field).getAttribute('name') || '') : '') !== formName) {
        field = null;
      }
      if (field && (field.name || '') !== inputName) field = null;
      for (const form of Array.from(document.getElementsByTagName('form'))) {
        if ((form.getAttribute('name') || '') !== formName) continue;
        for (const el of Array.from(form.elements)) {
          const tag = el.localName;
          if (tag === 'textarea') {
            const v = find(tag, el.name, '');
            if (v !== '') el.value = v;
            if (!field && el.name === inputName && inputName !== '') field = el;
          } else if (tag === 'select') {
            const v = find(tag, el.name, '');
            for (const option of Array.from(el.options)) {
              if (option.value === v) {
                el.selectedIndex = option.index;
                break;
              }
            }
          } else if (tag === 'input') {
            const type = String(el.type).toLowerCase();
            const v = find(tag, el.name, type);
            if (v !== '' && type !== 'password') {
              if (type === 'checkbox' || type === 'radio') {
                el.value = v;
                el.checked = true;
              } else if (type !== 'hidden') {
                el.value = v;
              }
            }
            if (!field && offered(el) && el.name === inputName && inputName !== '') field = el;
          }
        }
      }
      if (markField && field && offered(field)) choose(field, true);
      return !!chosen;
    },
  };

  // ---- The frames and the top frame ----

  // A frame: tells the top frame through its port.
  function send(message) {
    if (topPort) topPort.postMessage(message);
  }
  // Calls the window through the channel, or as soon as it is up.
  function tell(name, argument) {
    if (!bridge) pending.push([name, argument]);
    else if (argument === undefined) bridge[name]();
    else bridge[name](argument);
  }
  // The top frame: the chosen field is now in `frame` (null: in this frame).
  function takeChoice(frame) {
    if (frame) unchoose();
    if (chosenFrame && chosenFrame !== frame) {
      const port = ports.get(chosenFrame);
      if (port) port.postMessage({type: 'unchoose'});
    }
    chosenFrame = frame;
  }
  // The top frame: whether the user's focus is in `frame` (its frame element, or one that
  // holds it, is the focused element here).
  function focusIsIn(frame) {
    let outer = frame;
    try {
      while (outer && outer.parent && outer.parent !== window) outer = outer.parent;
    } catch (e) {
      return false;
    }
    const active = document.activeElement;
    return !!active && (active.localName === 'iframe' || active.localName === 'frame') &&
           active.contentWindow === outer;
  }
  function frameSaid(frame, message) {
    if (!message || typeof message !== 'object') return;
    if (message.type === 'chosen') {
      // A field marked for an engine being edited counts while none is chosen yet; any other
      // choice was the user's click, which focused the frame.
      const restoredFirst = message.restored === true && restoring && !chosen && !chosenFrame;
      if (!restoredFirst && !focusIsIn(frame)) return;
      takeChoice(frame);
      tell('fieldChosen');
    } else if (frame !== chosenFrame) {
      // Answers count only from the frame that holds the chosen field.
    } else if (message.type === 'began' && message.result) {
      tell('began', message.result);
    } else if (message.type === 'finished' && message.result) {
      // The engine belongs to the page as it was loaded, whichever frame held the form.
      if (!message.result.error) {
        message.result.url = document.URL;
        message.result.title = document.title;
      }
      tell('finished', message.result);
    }
  }
  function topSaid(message) {
    if (!message || typeof message !== 'object') return;
    if (message.type === 'unchoose') {
      unchoose();
    } else if (message.type === 'begin') {
      send({type: 'began', result: here.begin(String(message.probe))});
    } else if (message.type === 'finish') {
      send({type: 'finished', result: here.finish()});
    } else if (message.type === 'abort') {
      here.abort();
    } else if (message.type === 'restore' && Array.isArray(message.saved)) {
      here.restore(String(message.formName), String(message.inputName), message.saved,
                   message.path, !!message.mark);
    }
  }
  function framesOf(win) {
    const list = [];
    for (let i = 0; i < win.frames.length; ++i) {
      list.push(win.frames[i]);
      list.push(...framesOf(win.frames[i]));
    }
    return list;
  }
  function isFrameOfThisPage(win) {
    return framesOf(window).includes(win);
  }

  if (!isTop) {
    window.addEventListener('message', (e) => {
      if (topPort || e.source !== window.top || !e.data || e.data.kvPort !== true ||
          e.ports.length !== 1) {
        if (!topPort && e.source === window.top && e.data && e.data.kvAsk === true) {
          window.top.postMessage({kvReady: true}, '*');
        }
        return;
      }
      topPort = e.ports[0];
      topPort.onmessage = (m) => topSaid(m.data);
    });
    window.top.postMessage({kvReady: true}, '*');
    return;
  }

  window.addEventListener('message', (e) => {
    if (!e.data || e.data.kvReady !== true || !e.source || e.source === window ||
        !isFrameOfThisPage(e.source)) {
      return;
    }
    const frame = e.source;
    // A frame document that asks again is a new one: its field is gone.
    if (ports.has(frame)) {
      ports.get(frame).close();
      if (chosenFrame === frame) chosenFrame = null;
    }
    const channel = new MessageChannel();
    ports.set(frame, channel.port1);
    channel.port1.onmessage = (m) => frameSaid(frame, m.data);
    frame.postMessage({kvPort: true}, '*', [channel.port2]);
    if (restoring) channel.port1.postMessage(Object.assign({mark: !chosen && !chosenFrame},
                                                           restoring));
  });
  // Frames that were ready before this script ran.
  for (const frame of framesOf(window)) frame.postMessage({kvAsk: true}, '*');

  // Each gives its answer, or {pending: true} when the frame that holds the chosen field
  // answers later, through the channel.
  window.kvCapture = {
    begin: function (probe) {
      if (chosen || !chosenFrame) return here.begin(probe);
      const port = ports.get(chosenFrame);
      if (!port) return {error: 'nofield'};
      port.postMessage({type: 'begin', probe: String(probe)});
      return {pending: true};
    },
    finish: function () {
      if (chosen || !chosenFrame) return here.finish();
      const port = ports.get(chosenFrame);
      if (!port) return {error: 'nofield'};
      port.postMessage({type: 'finish'});
      return {pending: true};
    },
    abort: function () {
      here.abort();
      for (const port of ports.values()) port.postMessage({type: 'abort'});
      return true;
    },
    // Gives whether this frame's field was chosen; frames are told through their ports.
    restore: function (formName, inputName, saved, path) {
      // Frames come before the page that holds them: a field found in the page is the last
      // one found, and stays chosen.
      const found = here.restore(formName, inputName, saved, path, true);
      restoring = {type: 'restore', formName: formName, inputName: inputName, saved: saved,
                   path: path};
      for (const port of ports.values()) {
        port.postMessage(Object.assign({mark: !found}, restoring));
      }
      return found;
    },
    hasChosen: function () {
      return !!chosen || !!chosenFrame;
    },
  };

  if (typeof qt !== 'undefined' && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, (channel) => {
      bridge = channel.objects.bridge;
      for (const [name, argument] of pending.splice(0)) tell(name, argument);
    });
  }
})();
