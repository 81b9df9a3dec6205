// A stand-in for the map service's script, for offline page tests: it defines the names the map
// page calls, checks their arguments, and records what the page placed in window.__standin.
(function () {
  'use strict';
  var record = { markers: [], polylines: [], requests: [], errors: [], controls: 0, center: null,
                 listeners: 0 };
  window.__standin = record;
  window.addEventListener('error', function (e) { record.errors.push(String(e.message)); });

  function number(value, what) {
    if (typeof value !== 'number' || !isFinite(value))
      throw new Error(what + ' is not a number: ' + value);
    return value;
  }
  function GLatLng(lat, lng) {
    this.lat_ = number(lat, 'latitude');
    this.lng_ = number(lng, 'longitude');
  }
  GLatLng.prototype.lat = function () { return this.lat_; };
  GLatLng.prototype.lng = function () { return this.lng_; };
  function GLatLngBounds(sw, ne) { this.sw = sw; this.ne = ne; }
  function GPoint(x, y) { this.x = number(x, 'x'); this.y = number(y, 'y'); }
  function GSize(width, height) { this.width = width; this.height = height; }
  function GIcon(copy) {
    if (copy)
      for (var k in copy)
        this[k] = copy[k];
  }
  function GMarker(point, icon) {
    if (!(point instanceof GPoint)) throw new Error('a marker needs a point');
    if (!(icon instanceof GIcon) || !icon.image) throw new Error('a marker needs an icon');
    this.point = point;
    this.icon = icon;
  }
  GMarker.prototype.openInfoWindowHtml = function (html) { record.infoWindow = String(html); };
  function GPolyline(points, color, weight, opacity) {
    points.forEach(function (p) { if (!(p instanceof GLatLng)) throw new Error('not a GLatLng'); });
    this.points = points;
    this.style = [color, weight, opacity];
  }
  function control() { return function () {}; }
  function GMap2(element) {
    if (!element) throw new Error('no element for the map');
    this.element = element;
  }
  GMap2.prototype.addControl = function () { record.controls++; };
  GMap2.prototype.getMapTypes = function () { return []; };
  GMap2.prototype.getBoundsZoomLevel = function (bounds) {
    if (!(bounds instanceof GLatLngBounds)) throw new Error('not bounds');
    return 14;
  };
  GMap2.prototype.setCenter = function (c, zoom) { record.center = [c.lat(), c.lng(), zoom]; };
  GMap2.prototype.getBounds = function () { return new GLatLngBounds(); };
  GMap2.prototype.enableDoubleClickZoom = function () {};
  GMap2.prototype.enableContinuousZoom = function () {};
  GMap2.prototype.enableScrollWheelZoom = function () {};
  GMap2.prototype.addOverlay = function (overlay) {
    if (overlay instanceof GMarker) {
      record.markers.push({ lon: overlay.point.x, lat: overlay.point.y, image: overlay.icon.image });
    } else if (overlay instanceof GPolyline) {
      record.polylines.push({ points: overlay.points.map(function (p) { return [p.lat(), p.lng()]; }),
                              style: overlay.style });
    } else {
      throw new Error('not an overlay');
    }
  };
  var GEvent = {
    addListener: function (source, name, handler) {
      if (!source || typeof name !== 'string' || typeof handler !== 'function')
        throw new Error('bad listener');
      record.listeners++;
    }
  };
  var GXmlHttp = {
    create: function () {
      var request = new XMLHttpRequest();
      var open = request.open;
      request.open = function (method, url, async) {
        record.requests.push(url);
        return open.call(request, method, url, async);
      };
      return request;
    }
  };
  var GXml = { parse: function (text) { return new DOMParser().parseFromString(text, 'text/xml'); } };

  window.GLatLng = GLatLng;
  window.GLatLngBounds = GLatLngBounds;
  window.GPoint = GPoint;
  window.GSize = GSize;
  window.GIcon = GIcon;
  window.GMarker = GMarker;
  window.GPolyline = GPolyline;
  window.GMap2 = GMap2;
  window.GLargeMapControl = control();
  window.GMapTypeControl = control();
  window.GScaleControl = control();
  window.GOverviewMapControl = control();
  window.GEvent = GEvent;
  window.GXmlHttp = GXmlHttp;
  window.GXml = GXml;
  window.GUnload = function () {};
})();
