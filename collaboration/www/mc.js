(function () {
  var screen = document.getElementById('screen');
  function nextPicture() {
    var picture = new Image();
    picture.onload = function () { screen.src = picture.src; setTimeout(nextPicture, 200); };
    picture.onerror = function () { setTimeout(nextPicture, 1000); };
    picture.src = '/kmc/?action=getScreenCapture&t=' + Date.now();
  }
  function listItems() {
    fetch('/temp/').then(function (reply) { return reply.text(); }).then(function (text) {
      var list = document.getElementById('items');
      list.textContent = '';
      text.split('~').filter(function (name) { return name.length > 0; }).forEach(function (name) {
        var row = document.createElement('li');
        var link = document.createElement('a');
        link.href = '/temp/' + encodeURIComponent(name);
        link.textContent = name;
        link.download = name;
        row.appendChild(link);
        list.appendChild(row);
      });
    }).finally(function () { setTimeout(listItems, 3000); });
  }
  document.getElementById('upload').addEventListener('submit', function (event) {
    event.preventDefault();
    var form = new FormData();
    var files = document.getElementById('file').files;
    for (var i = 0; i < files.length; ++i)
      form.append('file' + i, files[i], files[i].name);
    var state = document.getElementById('uploadState');
    fetch('/?s=b&action=fileUpload', { method: 'POST', body: form }).then(function (reply) {
      state.textContent = reply.status === 200 ? 'Sent' : (reply.status === 403 ? 'The board takes no files now' : 'Failed');
    });
  });
  document.getElementById('logout').addEventListener('click', function () {
    fetch('/kmc/?action=logout').then(function () { window.location.href = '/'; });
  });
  nextPicture();
  listItems();
})();
