// Field highlighting and form capture for the capture browser. Runs in an isolated world of
// the page's top frame, so the page's own scripts see neither this object nor the channel to
// the window. The channel script (qwebchannel.js) is placed before this text.
(function () {
  'use strict';
  const kHover = ['2px', '#FFFF00', 'solid'];
  const kChosen = ['2px', '#FF0000', 'solid'];
  let bridge = null;
  let hovered = null;  // {el, border: [width, colour, style]}
  let chosen = null;
  let lastHoveredBorder = ['', '', ''];
  let capture = null;  // {form, entries}

  function isTextInput(el) {
    return !!el && el.nodeType === 1 && el.tagName.toLowerCase() === 'input' &&
        String(el.type).toLowerCase() === 'text';
  }
  // Fields of a page without any form cannot be searched from: they are never offered.
  function offered(el) {
    return isTextInput(el) && el.ownerDocument.getElementsByTagName('form').length > 0;
  }
  function borderOf(el) {
    return [el.style.borderWidth, el.style.borderColor, el.style.borderStyle];
  }
  function setBorder(el, border) {
    el.style.borderWidth = border[0];
    el.style.borderColor = border[1];
    el.style.borderStyle = border[2];
  }

  function enter(el) {
    if (!offered(el) || hovered || (chosen && chosen.el === el)) return;
    lastHoveredBorder = borderOf(el);
    setBorder(el, kHover);
    hovered = {el: el, border: lastHoveredBorder};
  }
  function leave(el) {
    if (!hovered || !isTextInput(el)) return;
    if (chosen && chosen.el === el) setBorder(el, kChosen);
    else setBorder(hovered.el, hovered.border);
    hovered = null;
  }
  function choose(el) {
    if (!isTextInput(el) || (chosen && chosen.el === el)) return;
    if (chosen) setBorder(chosen.el, chosen.border);
    // A field clicked was hovered first: what it had then is its own border.
    const border = (hovered && hovered.el === el) ? hovered.border : borderOf(el);
    chosen = {el: el, border: border};
    setBorder(el, kChosen);
    if (bridge) bridge.fieldChosen();
  }

  document.addEventListener('mouseover', (e) => enter(e.target), true);
  document.addEventListener('mousemove', (e) => enter(e.target), true);
  document.addEventListener('mouseout', (e) => leave(e.target), true);
  document.addEventListener('mouseup', (e) => {
    if (e.button === 0 && offered(e.target)) choose(e.target);
  }, true);

  function lines(text) {
    return String(text).replace(/\r\n|\r|\n/g, '\r\n');
  }

  // The form's controls as the engine records them, in document order.
  function records(form, field) {
    const list = [];
    for (const el of Array.from(form.elements)) {
      try {
        const tag = el.tagName.toLowerCase();
        if (tag === 'input') {
          const type = String(el.type).toLowerCase();
          if (['text', 'hidden', 'file', 'image', 'password'].includes(type)) {
            if (el.value === '' || type === 'hidden' || el === field) continue;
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

  const api = {
    // Types the marker into the chosen field and submits its form; the window stops the
    // navigation that follows.
    begin: function (marker) {
      if (!chosen || !chosen.el.isConnected) return {error: 'nofield'};
      let form = chosen.el.parentElement;
      while (form && form.tagName.toLowerCase() !== 'form') form = form.parentElement;
      if (!form) return {error: 'noform'};
      try {
        chosen.el.value = marker;
        form.target = '';
        capture = {form: form, entries: null};
        // The first formdata event carries the browser's own entries, after the page's
        // handlers had their say; a script action may submit the form a second time.
        form.ownerDocument.addEventListener('formdata', (e) => {
          if (capture && capture.entries === null && e.target === capture.form) {
            capture.entries = entriesOf(e.formData);
          }
        }, true);
        const action = form.getAttribute('action') || '';
        // Such an action cannot run in this browser: a submission that does not navigate.
        if (/^\s*vbscript:/i.test(action)) return {ok: true};
        HTMLFormElement.prototype.submit.call(form);
        return {ok: true};
      } catch (e) {
        return {error: 'script', message: String(e)};
      }
    },
    // What the submission sent and what the form holds now.
    finish: function () {
      const c = capture;
      capture = null;
      if (!c || !chosen) return {error: 'nofield'};
      const form = c.form;
      return {
        formName: form.getAttribute('name') || '',
        inputName: chosen.el.name,
        url: document.URL,
        title: document.title,
        charset: document.characterSet,
        method: String(form.method).toLowerCase(),
        methodAttribute: form.getAttribute('method') || '',
        enctype: form.getAttribute('enctype') || '',
        entries: c.entries,
        records: records(form, chosen.el),
      };
    },
    // Puts a captured engine's form values back and marks its search field.
    restore: function (formName, inputName, saved) {
      const find = (kind, name, type) => {
        for (const r of saved) {
          if (r.length >= 4 && r[0] === kind && r[1] === name && r[2] === type) return r[3];
        }
        return '';
      };
      for (const form of Array.from(document.getElementsByTagName('form'))) {
        if ((form.getAttribute('name') || '') !== formName) continue;
        for (const el of Array.from(form.elements)) {
          const tag = el.tagName.toLowerCase();
          if (tag === 'textarea') {
            const v = find(tag, el.name, '');
            if (v !== '') el.value = v;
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
            const v = find(tag, el.name, el.type);
            if (v !== '') {
              if (type === 'checkbox' || type === 'radio') {
                el.value = v;
                el.checked = true;
              } else if (type !== 'hidden') {
                el.value = v;
              }
            }
            if (type === 'text' && el.name === inputName) choose(el);
          }
        }
      }
      return !!chosen;
    },
    hasChosen: function () {
      return !!chosen;
    },
  };
  window.kvCapture = api;

  if (typeof qt !== 'undefined' && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, (channel) => {
      bridge = channel.objects.bridge;
    });
  }
})();
